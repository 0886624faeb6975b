#include "online/announcement_fetch.h"

#include "online/announcements.h"
#include "online/background_tasks.h"
#include "online/cancel_token.h"
#include "settings/json_format.h"

#include <QPointer>

using nlohmann::ordered_json;

QUrl announcements_request_url(const AnnouncementService& service)
{
    if (service.api_url.isEmpty())
        return {};
    const QByteArray code = QUrl::toPercentEncoding(service.product_code, "/");
    return QUrl(service.api_url + QStringLiteral("?key=&app=") + QString::fromLatin1(code), QUrl::StrictMode);
}

AnnouncementReply read_announcements_reply(const HttpResult& result)
{
    AnnouncementReply reply;
    if (!result.error.isEmpty() || result.status < 200 || result.status > 299)
        return reply;
    // Copying, comparing and writing a value recurse once per level: the depth is checked on
    // the bytes, before any value is built. The reply's object stands where the settings
    // file's does, so its depth is the one the file will have.
    if (text_nesting_depth(std::string_view(result.body.constData(), static_cast<std::size_t>(result.body.size())))
        > MAX_JSON_NESTING)
        return reply;
    // The parser refuses bytes that are not UTF-8, so this also checks the decoding.
    ordered_json body = ordered_json::parse(result.body.constBegin(), result.body.constEnd(), nullptr, false);
    if (body.is_discarded())
        return reply;
    const auto member = body.is_object() ? body.find("announcements") : body.end();
    if (member == body.end()) {
        reply.kind = AnnouncementReplyKind::NoAnnouncements;
        return reply;
    }
    if (!member->is_array())
        return reply;
    ordered_json list = std::move(*member);
    if (list.size() > MAX_ANNOUNCEMENTS)
        list.erase(list.begin(), list.end() - MAX_ANNOUNCEMENTS);
    // As a member of the file's top-level record, one level in.
    if (!formatted_size(list, 1, MAX_ANNOUNCEMENTS_FILE_BYTES))
        return reply;
    reply.kind = AnnouncementReplyKind::Announcements;
    reply.announcements = std::move(list);
    return reply;
}

std::optional<ordered_json>
fetch_announcements(const QUrl& url, const CancelToken& cancel, const AnnouncementFetchPolicy& policy)
{
    // No service (a build or test without an address), or one that may never be requested.
    if (!check_web_url(url).isEmpty())
        return std::nullopt;
    HttpRequest request;
    request.url = url;
    request.timeout = policy.timeout;
    request.max_body_bytes = policy.max_body;
    for (int attempt = 1; attempt <= policy.attempts; ++attempt) {
        if (cancel.cancelled())
            return std::nullopt;
        AnnouncementReply reply = read_announcements_reply(send_http_request(request, &cancel.flag()));
        if (reply.kind == AnnouncementReplyKind::Announcements)
            return std::move(reply.announcements);
        const bool last = attempt == policy.attempts;
        if (reply.kind == AnnouncementReplyKind::Failed && !last && !cancel.pause(policy.pause_after_failure))
            return std::nullopt;
    }
    return std::nullopt;
}

void fetch_announcements_in_background(BackgroundTasks& tasks,
                                       const QUrl& url,
                                       QObject* receiver,
                                       AnnouncementsDelivery done,
                                       const AnnouncementFetchPolicy& policy)
{
    // Made here and read only on this thread; the task merely carries it.
    QPointer<QObject> guard(receiver);
    // No service configured (the default build): no thread, no request, no name lookup.
    const bool started = check_web_url(url).isEmpty()
                         && tasks.start([url, policy, guard, done](const BackgroundTasks::Task& task) mutable {
                                std::optional<ordered_json> list = fetch_announcements(url, task.cancel(), policy);
                                task.post([guard = std::move(guard), done = std::move(done), list = std::move(list)] {
                                    if (guard)
                                        done(list);
                                });
                            });
    if (!started)
        QMetaObject::invokeMethod(
            receiver, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
}
