#pragma once

#include "online/http_client.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

class BackgroundTasks;
class CancelToken;
class QObject;

// The announcements service, fixed when the program is built.
struct AnnouncementService
{
    QString api_url; // GAS_API_URL
    QString product_code; // PRODUCT_CODE
};

// Laid out in the settings file, a kept list takes at most this much of it (a quarter of the
// file's limit), so that the file stays readable and is written in a few milliseconds.
inline constexpr std::size_t MAX_ANNOUNCEMENTS_FILE_BYTES = 1024 * 1024;

struct AnnouncementFetchPolicy
{
    int attempts = 3;
    std::chrono::milliseconds timeout{5000}; // for connecting and for each wait for data
    std::chrono::milliseconds pause_after_failure{3000};
    qint64 max_body = 1 << 20; // a real reply is a few kB; more counts as a failed attempt
};

// The service address, "?key=&app=", and the product code percent-encoded (UTF-8; letters,
// digits, "_.-~/" kept). Empty when the address is: no service is configured.
QUrl announcements_request_url(const AnnouncementService& service);

enum class AnnouncementReplyKind
{
    // No answer, a status outside 200-299, not UTF-8 JSON, `announcements` not a list, or a
    // reply beyond the bounds below.
    Failed,
    NoAnnouncements, // an answer without the member: the next attempt follows at once
    Announcements,
};

struct AnnouncementReply
{
    AnnouncementReplyKind kind = AnnouncementReplyKind::Failed;
    nlohmann::ordered_json announcements; // the list as kept, when kind is Announcements
};

// Reads one attempt's answer. Only a list counts as announcements; its entries are kept as
// they came, and whatever of them cannot be read is skipped where they are shown and counted.
// Bounds, so that no reply reaches the settings in a form the file cannot hold or the dialog
// cannot show at once: a reply nested deeper than the settings file may be fails before it is
// parsed; of a longer list only the newest (last) MAX_ANNOUNCEMENTS entries are kept; a kept
// list laid out larger than MAX_ANNOUNCEMENTS_FILE_BYTES fails.
AnnouncementReply read_announcements_reply(const HttpResult& result);

// Runs the attempts of one fetch on the calling thread: the list, or nothing when every
// attempt failed or the fetch was cancelled. A failed attempt is followed by a pause, except
// the last; an answer without announcements by the next attempt at once. An address that may
// not be requested (not http(s), no host) fails at once.
std::optional<nlohmann::ordered_json>
fetch_announcements(const QUrl& url, const CancelToken& cancel, const AnnouncementFetchPolicy& policy = {});

using AnnouncementsDelivery = std::function<void(std::optional<nlohmann::ordered_json>)>;

// Runs fetch_announcements as a background task of `tasks` and hands its outcome to `done` on
// the owner's thread, but only while `receiver` still exists: a result that arrives after the
// receiver is gone is dropped. When no task can start (the program is ending) or `url` may not be
// requested (empty: no service configured), no task starts and `done` gets nothing at once, queued.
void fetch_announcements_in_background(BackgroundTasks& tasks,
                                       const QUrl& url,
                                       QObject* receiver,
                                       AnnouncementsDelivery done,
                                       const AnnouncementFetchPolicy& policy = {});
