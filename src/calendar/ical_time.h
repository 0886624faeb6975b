#pragma once

#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

// A zone and the spans of one offset looked up in it so far. The occurrences of a series fall in
// the same few spans, and each lookup in the zone database (ICU on Linux) costs microseconds.
class ZoneRules final
{
public:
    explicit ZoneRules(QTimeZone zone);

    bool is_valid() const;
    // As wall_time_in_zone.
    std::chrono::sys_seconds to_utc(std::chrono::sys_seconds wall);
    // The wall-clock time the zone shows at `instant`.
    std::chrono::sys_seconds to_wall(std::chrono::sys_seconds instant);

private:
    struct Span
    {
        qint64 from; // UTC seconds; the span holds [from, to)
        qint64 to;
        int offset;
    };
    Span span_at(qint64 instant);

    QTimeZone zone;
    std::vector<Span> spans;
};

// Turns the wall-clock fields of a DTSTART or DTEND into an instant in UTC. One resolver serves
// one feed: the zones its TZIDs name are looked up once each.
class IcalTimeResolver final
{
public:
    // `machine_zone` is the zone of times that name none known here; an invalid zone reads as UTC.
    explicit IcalTimeResolver(QTimeZone machine_zone);

    // `wall` holds the value's date and time counted as if they were UTC; `value` and `parameters`
    // are the property's value and parameter text. A Z in the value means UTC; "Tokyo", "JST" or
    // "Japan" in the parameters a fixed UTC+9; a TZID the system knows that zone; anything else
    // the machine's zone. Zones with changes are read at the event's own date.
    std::chrono::sys_seconds to_utc(std::chrono::sys_seconds wall, QStringView value, QStringView parameters);
    // The other way: the wall-clock time that a value with these parameters shows at `instant`.
    std::chrono::sys_seconds to_wall(std::chrono::sys_seconds instant, QStringView value, QStringView parameters);

private:
    // The zone that a value with these parameters is read in; null for UTC and for Japan's fixed
    // UTC+9, which `japan` tells apart.
    ZoneRules* zone_for(QStringView value, QStringView parameters, bool& japan);
    ZoneRules* zone_of(QStringView tzid);

    ZoneRules machine_zone;
    // A feed repeats the same few TZIDs on every event; null for one the system does not know.
    std::unordered_map<QString, std::unique_ptr<ZoneRules>> tzid_zones;
};

// The instant at which `zone` shows the wall-clock time `wall` (counted as if UTC). As iCalendar
// asks, a time that occurs twice is its first occurrence and a time skipped by a change is read
// with the offset before the change, so it moves forward. An invalid zone reads as UTC.
std::chrono::sys_seconds wall_time_in_zone(std::chrono::sys_seconds wall, const QTimeZone& zone);

// The zone a TZID names: an IANA id or a Windows zone name that the system knows; invalid otherwise.
QTimeZone zone_for_tzid(QStringView tzid);

// The value of the TZID parameter in a parameter text, without its quotes; empty when there is none.
QStringView tzid_parameter(QStringView parameters);
