#pragma once

#include "calendar/calendar_event.h"
#include "calendar/feed_body.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <functional>

// Turns the body of a display's feed into its events, parsing it only when it differs from the
// display's last body. A feed that did not change then costs a hash of its bytes, taken as they
// arrived (about 1 ms for 11 MB), instead of a decode and parse (about 90 ms). The reused events
// are those of the last parse that have not ended by `now`, which is what parsing the same bytes
// again would give as long as the machine's zone (the parser applies it to times in unknown
// zones) is the same and the clock has not gone back, and while the series occurrences of the
// parse still reach past the next fetch (half of SERIES_HORIZON); otherwise the body is parsed
// again. A reused body writes no "Parse VEVENT error" lines: they were written when it was parsed.
//
// Bodies count as the same when their fingerprints (FeedBody) agree.
class FeedCache
{
public:
    // A feed's bytes to events, as parse_ical_utf8(body, now, local_zone).
    using Parser = std::function<QList<CalendarEvent>(const QByteArray& body,
                                                      std::chrono::system_clock::time_point now,
                                                      const QTimeZone& local_zone)>;

    // The default parser is parse_ical_utf8.
    explicit FeedCache(Parser custom = {});

    QList<CalendarEvent> events(const QString& display,
                                FeedBody body,
                                std::chrono::system_clock::time_point now,
                                const QTimeZone& local_zone);
    QList<CalendarEvent> events(const QString& display,
                                const QByteArray& body,
                                std::chrono::system_clock::time_point now,
                                const QTimeZone& local_zone);

private:
    struct Entry
    {
        FeedBody::Fingerprint body;
        QByteArray local_zone; // the machine zone's id
        std::chrono::sys_seconds parsed_at;
        std::chrono::sys_seconds expanded_at; // when the body was last parsed, not reused
        QList<CalendarEvent> events; // those not ended at parsed_at
    };

    Parser parser;
    QHash<QString, Entry> entries; // display key -> its last parsed body
};
