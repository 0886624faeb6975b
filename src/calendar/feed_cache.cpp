#include "calendar/feed_cache.h"

#include "calendar/event_series.h"
#include "calendar/ical_parser.h"

#include <algorithm>

using namespace std::chrono;

namespace {

// Two fixed, unrelated seeds: the fingerprints only ever meet others of the same process.
constexpr std::size_t FIRST_SEED = 0x243f6a8885a308d3ULL;
constexpr std::size_t SECOND_SEED = 0x13198a2e03707344ULL;

} // namespace

FeedCache::FeedCache(Parser custom)
    : parser(custom ? std::move(custom) : Parser(parse_ical_utf8))
{
}

FeedCache::Fingerprint FeedCache::fingerprint(const QByteArray& body)
{
    return {body.size(),
            qHashBits(body.constData(), static_cast<std::size_t>(body.size()), FIRST_SEED),
            qHashBits(body.constData(), static_cast<std::size_t>(body.size()), SECOND_SEED)};
}

QList<CalendarEvent> FeedCache::events(const QString& display,
                                       const QByteArray& body,
                                       system_clock::time_point now,
                                       const QTimeZone& local_zone)
{
    const Fingerprint print = fingerprint(body);
    const sys_seconds now_seconds = floor<seconds>(now);
    const auto it = entries.find(display);
    if (it != entries.end() && it->body == print && it->local_zone == local_zone.id() && it->parsed_at <= now_seconds
        && now_seconds < it->expanded_at + SERIES_HORIZON / 2) {
        // What a parse now would give; kept, so the next reuse starts from it. When nothing
        // ended the list stays shared with what was handed out before.
        const auto ended = [&](const CalendarEvent& e) { return e.end <= now_seconds; };
        if (std::any_of(it->events.cbegin(), it->events.cend(), ended))
            it->events.removeIf(ended);
        it->parsed_at = now_seconds;
        return it->events;
    }
    QList<CalendarEvent> parsed = parser(body, now, local_zone);
    entries.insert(display, Entry{print, local_zone.id(), now_seconds, now_seconds, parsed});
    return parsed;
}
