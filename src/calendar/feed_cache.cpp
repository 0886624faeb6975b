#include "calendar/feed_cache.h"

#include "calendar/ical_parser.h"
#include "calendar/utf8_decode.h"

#include <QDateTime>

#include <algorithm>

using namespace std::chrono;

namespace {

// Two fixed, unrelated seeds: the fingerprints only ever meet others of the same process.
constexpr std::size_t FIRST_SEED = 0x243f6a8885a308d3ULL;
constexpr std::size_t SECOND_SEED = 0x13198a2e03707344ULL;

QList<CalendarEvent> parse_body(const QByteArray& body, system_clock::time_point now, seconds local_offset)
{
    return parse_ical_text(decode_utf8_replacing(body), now, local_offset);
}

} // namespace

FeedCache::FeedCache(Parser parser)
    : parser(parser ? std::move(parser) : Parser(parse_body))
{
}

FeedCache::Fingerprint FeedCache::fingerprint(const QByteArray& body)
{
    return {body.size(), qHashBits(body.constData(), static_cast<std::size_t>(body.size()), FIRST_SEED),
            qHashBits(body.constData(), static_cast<std::size_t>(body.size()), SECOND_SEED)};
}

QList<CalendarEvent> FeedCache::events(const QString& display, const QByteArray& body, system_clock::time_point now,
                                       seconds local_offset)
{
    const Fingerprint print = fingerprint(body);
    const sys_seconds now_seconds = floor<seconds>(now);
    const auto it = entries.find(display);
    if (it != entries.end() && it->body == print && it->local_offset == local_offset && it->parsed_at <= now_seconds) {
        // What a parse now would give; kept, so the next reuse starts from it. When nothing
        // ended the list stays shared with what was handed out before.
        const auto ended = [&](const CalendarEvent& e) { return e.end <= now_seconds; };
        if (std::any_of(it->events.cbegin(), it->events.cend(), ended))
            it->events.removeIf(ended);
        it->parsed_at = now_seconds;
        return it->events;
    }
    QList<CalendarEvent> parsed = parser(body, now, local_offset);
    entries.insert(display, Entry{print, local_offset, now_seconds, parsed});
    return parsed;
}

QList<CalendarEvent> FeedCache::events(const QString& display, const QByteArray& body)
{
    return events(display, body, system_clock::now(), seconds{QDateTime::currentDateTime().offsetFromUtc()});
}
