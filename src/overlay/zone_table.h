#pragma once

#include <array>
#include <optional>
#include <string_view>

// One choice of a clock's zone: the Japanese label shown in the settings (UTF-8) and the id stored.
struct ZoneChoice
{
    std::string_view label;
    std::string_view zone_id;
};

// A zone id with its offset from UTC in hours; fixed all year, no daylight-saving time.
struct ZoneOffset
{
    std::string_view zone_id;
    double hours;
};

// The zone choices in the order the settings list them; "local" and "custom" first.
extern const std::array<ZoneChoice, 31> TIMEZONES;

// Fixed offsets of every choice but "local" and "custom".
extern const std::array<ZoneOffset, 29> TZ_OFFSETS;

// The fixed offset of `zone_id`, in seconds; nothing for "local", "custom" and unknown ids.
std::optional<long long> zone_offset_seconds(std::string_view zone_id);
