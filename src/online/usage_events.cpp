#include "online/usage_events.h"

#include "online/background_tasks.h"
#include "settings/settings_store.h"
#include "settings/value_readers.h"

#include <QUuid>

using nlohmann::ordered_json;

namespace {

constexpr int SESSION_ID_LENGTH = 8;
// The reply is ignored; this only keeps a misbehaving endpoint from filling memory.
constexpr qint64 MAX_REPLY_BODY = 64 * 1024;

std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

bool usage_events_enabled(const UsageEventService& service)
{
    return service.enabled && !service.measurement_id.isEmpty() && !service.api_secret.isEmpty();
}

ordered_json usage_event_body(const AppSettings& settings, const QString& event_name, const QString& app_version)
{
    const ordered_json* stored_id = find_value(settings, "client_id");
    const QString client_id = stored_id && stored_id->is_string()
        ? read_text(*stored_id)
        : QUuid::createUuid().toString(QUuid::WithoutBraces);

    static const ordered_json no_record = ordered_json::object();
    const ordered_json* monitors = find_value(settings, "monitors");
    const ordered_json* display = monitors ? find_value(*monitors, "0") : nullptr;
    const ordered_json& monitor = display ? *display : no_record;
    const ordered_json* clocks = find_value(monitor, "clocks");
    const std::size_t clock_count = clocks && clocks->is_array() ? clocks->size() : 0;

    ordered_json params{
        {"engagement_time_msec", "100"},
        {"session_id", text(client_id.left(SESSION_ID_LENGTH))},
        {"clock_count", clock_count},
        {"bg_color", text(read_text(monitor, "bg_color", QStringLiteral("#000000")))},
        {"text_color", text(read_text(monitor, "text_color", QStringLiteral("#ffffff")))},
        {"display_mode", text(read_text(settings, "monitor", QStringLiteral("primary")))},
        // Missing reads as off here, unlike the overlay's own default for stay_on_top.
        {"stay_on_top", read_flag(settings, "stay_on_top", false) ? "true" : "false"},
        {"hover_fade", read_flag(settings, "hover_fade", false) ? "true" : "false"},
    };
    return ordered_json{
        {"client_id", text(client_id)},
        {"user_properties", {{"app_version", {{"value", text(app_version)}}}}},
        {"events", ordered_json::array({ordered_json{{"name", text(event_name)}, {"params", std::move(params)}}})},
    };
}

QUrl usage_event_url(const UsageEventService& service)
{
    QString base = service.endpoint;
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + QStringLiteral("/mp/collect?measurement_id=") + service.measurement_id
                    + QStringLiteral("&api_secret=") + service.api_secret,
                QUrl::StrictMode);
}

HttpRequest usage_event_request(const UsageEventService& service, const ordered_json& body)
{
    HttpRequest request;
    request.url = usage_event_url(service);
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    // Text from a hand-edited file may hold broken UTF-8; it is replaced rather than thrown on.
    request.body = QByteArray::fromStdString(body.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    request.timeout = service.timeout;
    request.max_body = MAX_REPLY_BODY;
    return request;
}

bool send_usage_event(const UsageEventService& service, const QString& settings_path, const QString& event_name,
                      BackgroundTasks& tasks)
{
    if (!usage_events_enabled(service))
        return false;
    const HttpRequest request
        = usage_event_request(service, usage_event_body(load_settings(settings_path), event_name, service.app_version));
    return tasks.start([request](const BackgroundTasks::Task& task) { send_http_request(request, &task.cancel().flag()); });
}
