#include "online/usage_events.h"

#include "online/background_tasks.h"
#include "settings/setting_keys.h"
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
    const ordered_json* stored_id = stored_value(settings, keys::CLIENT_ID);
    QString client_id = stored_id && stored_id->is_string() ? read_text(*stored_id) : QString();
    // Reading the file gives no id where it has none; giving one is left to the program's start.
    if (client_id.isEmpty())
        client_id = QUuid::createUuid().toString(QUuid::WithoutBraces);

    static const MonitorSettings no_record = MonitorSettings::object();
    const ordered_json* monitors = stored_value(settings, keys::MONITORS);
    const ordered_json* display = monitors ? find_value(*monitors, "0") : nullptr;
    const MonitorSettings& monitor = display ? *display : no_record;
    const ordered_json* clocks = stored_value(monitor, keys::CLOCKS);
    const std::size_t clock_count = clocks && clocks->is_array() ? clocks->size() : 0;
    // Missing reads as off for both, unlike the stored default of stay_on_top.
    const ordered_json* stay_on_top = stored_value(settings, keys::STAY_ON_TOP);
    const ordered_json* hover_fade = stored_value(settings, keys::HOVER_FADE);

    ordered_json params{
        {"engagement_time_msec", "100"},
        {"session_id", text(client_id.left(SESSION_ID_LENGTH))},
        {"clock_count", clock_count},
        {"bg_color", text(read_text(value_or_default(monitor, keys::BG_COLOR)))},
        {"text_color", text(read_text(value_or_default(monitor, keys::TEXT_COLOR)))},
        {"display_mode", text(read_text(value_or_default(settings, keys::MONITOR)))},
        {"stay_on_top", stay_on_top && read_flag(*stay_on_top) ? "true" : "false"},
        {"hover_fade", hover_fade && read_flag(*hover_fade) ? "true" : "false"},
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
    request.max_body_bytes = MAX_REPLY_BODY;
    return request;
}

bool send_usage_event(const UsageEventService& service,
                      const QString& settings_path,
                      const QString& event_name,
                      BackgroundTasks& tasks)
{
    if (!usage_events_enabled(service))
        return false;
    // Read only: the program's start already wrote the file, and an event may not move a file
    // that went missing or bad meanwhile aside, nor write defaults over it. Then none is sent.
    const std::optional<AppSettings> settings = read_settings(settings_path);
    if (!settings)
        return false;
    const HttpRequest request
        = usage_event_request(service, usage_event_body(*settings, event_name, service.app_version));
    return tasks.start(
        [request](const BackgroundTasks::Task& task) { send_http_request(request, &task.cancel().flag()); });
}
