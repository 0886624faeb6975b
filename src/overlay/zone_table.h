#pragma once

#include <QTimeZone>

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

// One choice of a clock's zone: the Japanese label shown in the settings (UTF-8) and the id stored.
struct ZoneChoice
{
    std::string_view label;
    std::string_view zone_id;
};

// A zone id with its standard offset from UTC in hours, used where the system does not know the zone.
struct ZoneOffset
{
    std::string_view zone_id;
    double hours;
};

// The zone choices in the order the settings list them; "local" and "custom" first.
extern const std::array<ZoneChoice, 31> TIMEZONES;

// Fixed offsets of every choice but "local" and "custom".
extern const std::array<ZoneOffset, 29> TZ_OFFSETS;

// The system's rules for the zones of TZ_OFFSETS, each read the first time it is asked for: a
// panel shows a zone or two, and reading all of them took a millisecond before its first frame.
// One thread at a time.
class TableZoneRules
{
public:
    TableZoneRules() = default;
    // As on a system that knows none of the zones.
    static TableZoneRules unknown_to_system();

    // The rules of TZ_OFFSETS[row]; invalid where the system does not know the zone.
    const QTimeZone& of_row(std::size_t row) const;

private:
    bool ask_system = true;
    mutable std::array<std::optional<QTimeZone>, TZ_OFFSETS.size()> rows;
};

// The offset of `zone_id` at `at`, in seconds: from its rules in `rules` with daylight-saving time,
// else the table's fixed offset; nothing for "local", "custom" and ids not in the table.
std::optional<long long>
zone_offset_seconds(std::string_view zone_id, std::chrono::sys_seconds at, const TableZoneRules& rules);
