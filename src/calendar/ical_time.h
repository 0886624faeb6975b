#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <chrono>
#include <optional>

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
    // The zone that a value with these parameters is read in; nullopt for UTC, a fixed UTC+9 for Japan.
    std::optional<QTimeZone> zone_for(QStringView value, QStringView parameters, bool& japan);
    QTimeZone zone_of(QStringView tzid);

    QTimeZone machine_zone;
    QHash<QString, QTimeZone> tzid_zones; // a feed repeats the same few TZIDs on every event
};

// The instant at which `zone` shows the wall-clock time `wall` (counted as if UTC). As iCalendar
// asks, a time that occurs twice is its first occurrence and a time skipped by a change is read
// with the offset before the change, so it moves forward. An invalid zone reads as UTC.
std::chrono::sys_seconds wall_time_in_zone(std::chrono::sys_seconds wall, const QTimeZone& zone);

// The zone a TZID names: an IANA id or a Windows zone name that the system knows; invalid otherwise.
QTimeZone zone_for_tzid(QStringView tzid);

// The value of the TZID parameter in a parameter text, without its quotes; empty when there is none.
QStringView tzid_parameter(QStringView parameters);
