#pragma once

#include "settings/records.h"

#include <optional>
#include <string_view>

// Every key of the settings records, each spelled once, with its default.
//
// A key's default is its value in DEFAULT_SETTINGS or DEFAULT_MONITOR_SETTINGS, which
// defaults.cpp builds from these constants; a clock key's default is its value in the default
// clock (the one entry of the default `clocks`). Keys of older versions and the keys of a
// countdown alert have no default: theirs reads as null.
//
// Reading a key, with its default:
//     const nlohmann::ordered_json& v = value_or_default(screen_settings, keys::FONT_SIZE);
//     then a reader of value_readers.h says what the value reads as (read_flag, read_text,
//     read_whole_number, ...). default_value(keys::FONT_SIZE) is the default alone.
// Reading a key that falls back on its default also when the stored value cannot be read:
//     const long long padding = read_or_default(read_whole_number, screen_settings, keys::PADDING);
//     where the reader gives an std::optional (nothing: cannot be read).
// Reading a key whose missing value is not the stored default (a clock's label, the countdown
// alerts): stored_value(record, key) is null when the key is missing; the reader names its own
// value there, with a comment saying why.
// Writing a key (the settings dialog):
//     set_value(record, keys::FONT_SIZE, 30);
//     replaces the value in place, or adds the key at the end of the record.
//
// The kinds of key are distinct types, so a display's key cannot be looked up in the whole
// settings record, nor a whole-record key in a display's record.
//
// Adding a key: a constant here and, when it has a default, a line in defaults.cpp at the
// place the key takes in a new settings file.

// A key of one kind of record; the tag keeps the kinds apart.
template <typename RecordTag>
struct SettingKey
{
    constexpr explicit SettingKey(std::string_view key_name)
        : name(key_name)
    {
    }
    std::string_view name;
};

using AppKey = SettingKey<struct AppSettingsTag>;
using MonitorKey = SettingKey<struct MonitorSettingsTag>;
using ClockKey = SettingKey<struct ClockEntryTag>;
using AlertKey = SettingKey<struct CountdownAlertTag>;

namespace keys {

// AppSettings, in the order of DEFAULT_SETTINGS.
inline constexpr AppKey MONITOR{"monitor"};
inline constexpr AppKey AUTOSTART{"autostart"};
inline constexpr AppKey STAY_ON_TOP{"stay_on_top"};
inline constexpr AppKey HOVER_FADE{"hover_fade"};
inline constexpr AppKey HOVER_BG_OPACITY{"hover_bg_opacity"};
inline constexpr AppKey HOVER_TEXT_OPACITY{"hover_text_opacity"};
inline constexpr AppKey CLIENT_ID{"client_id"};
inline constexpr AppKey MONITORS{"monitors"};
inline constexpr AppKey LAST_ANNOUNCEMENT_CHECK{"last_announcement_check"};
inline constexpr AppKey ANNOUNCEMENTS{"announcements"};
inline constexpr AppKey READ_ANNOUNCEMENTS{"read_announcements"};
// Older name of hover_bg_opacity, copied over at load.
inline constexpr AppKey HOVER_OPACITY{"hover_opacity"};

// MonitorSettings, in the order of DEFAULT_MONITOR_SETTINGS.
inline constexpr MonitorKey POSITION{"position"};
inline constexpr MonitorKey MARGIN_X{"margin_x"};
inline constexpr MonitorKey MARGIN_Y{"margin_y"};
inline constexpr MonitorKey BG_COLOR{"bg_color"};
inline constexpr MonitorKey BG_OPACITY{"bg_opacity"};
inline constexpr MonitorKey TEXT_COLOR{"text_color"};
inline constexpr MonitorKey FONT_SIZE{"font_size"};
inline constexpr MonitorKey FONT_BOLD{"font_bold"};
inline constexpr MonitorKey BORDER_RADIUS{"border_radius"};
inline constexpr MonitorKey PADDING{"padding"};
inline constexpr MonitorKey TEXT_ALIGNMENT{"text_alignment"};
inline constexpr MonitorKey SHOW_SECONDS{"show_seconds"};
inline constexpr MonitorKey USE_24HOUR{"use_24hour"};
inline constexpr MonitorKey LINE_BREAK{"line_break"};
inline constexpr MonitorKey SWAP_DATE_TIME{"swap_date_time"};
inline constexpr MonitorKey DATE_FORMAT{"date_format"};
inline constexpr MonitorKey DAY_FORMAT{"day_format"};
inline constexpr MonitorKey SEPARATOR{"separator"};
inline constexpr MonitorKey CLOCKS{"clocks"};
inline constexpr MonitorKey ENABLE_COUNTDOWN{"enable_countdown"};
inline constexpr MonitorKey ICAL_URL{"ical_url"};
inline constexpr MonitorKey ICAL_INTERVAL{"ical_interval"};
inline constexpr MonitorKey COUNTDOWN_POSITION{"countdown_position"};
inline constexpr MonitorKey COUNTDOWN_MAX_ITEMS{"countdown_max_items"};
inline constexpr MonitorKey COUNTDOWN_FONT_SIZE{"countdown_font_size"};
inline constexpr MonitorKey COUNTDOWN_DEFAULT_COLOR{"countdown_default_color"};
inline constexpr MonitorKey COUNTDOWN_DEFAULT_BOLD{"countdown_default_bold"};
inline constexpr MonitorKey COUNTDOWN_FMT{"countdown_fmt"};
inline constexpr MonitorKey INPROGRESS_FMT{"inprogress_fmt"};
inline constexpr MonitorKey INPROGRESS_COLOR{"inprogress_color"};
inline constexpr MonitorKey INPROGRESS_BOLD{"inprogress_bold"};
inline constexpr MonitorKey COUNTDOWN_ALERTS{"countdown_alerts"};
// Older list of feed addresses, read when ical_url is blank.
inline constexpr MonitorKey ICAL_URLS{"ical_urls"};

// ClockEntry, in the order of the default clock.
inline constexpr ClockKey LABEL{"label"};
inline constexpr ClockKey TIMEZONE{"timezone"};
inline constexpr ClockKey OFFSET_HOURS{"offset_hours"};
inline constexpr ClockKey SHOW_DATE{"show_date"};

// CountdownAlert.
inline constexpr AlertKey THRESHOLD_SEC{"threshold_sec"};
inline constexpr AlertKey COLOR{"color"};
inline constexpr AlertKey BOLD{"bold"};

} // namespace keys

// The default of a key; null for a key without one.
const nlohmann::ordered_json& default_value(AppKey key);
const nlohmann::ordered_json& default_value(MonitorKey key);
const nlohmann::ordered_json& default_value(ClockKey key);

// The stored value of a key, or null when the record lacks it or is not an object.
const nlohmann::ordered_json* stored_value(const AppSettings& settings, AppKey key);
const nlohmann::ordered_json* stored_value(const MonitorSettings& record, MonitorKey key);
const nlohmann::ordered_json* stored_value(const ClockEntry& clock, ClockKey key);
const nlohmann::ordered_json* stored_value(const CountdownAlert& alert, AlertKey key);

// The stored value of a key, or its default when the record lacks it or is not an object.
const nlohmann::ordered_json& value_or_default(const AppSettings& settings, AppKey key);
const nlohmann::ordered_json& value_or_default(const MonitorSettings& record, MonitorKey key);
const nlohmann::ordered_json& value_or_default(const ClockEntry& clock, ClockKey key);

// Gives a key its value: in place when the record holds the key, else at the record's end.
// The record is an object (a null one becomes one).
void set_value(AppSettings& settings, AppKey key, nlohmann::ordered_json value);
void set_value(MonitorSettings& record, MonitorKey key, nlohmann::ordered_json value);
void set_value(ClockEntry& clock, ClockKey key, nlohmann::ordered_json value);
void set_value(CountdownAlert& alert, AlertKey key, nlohmann::ordered_json value);

// `reader` applied to the key's value; when it gives nothing, `reader` applied to the default,
// which every reader of a key can read.
template <typename Reader, typename Record, typename Key>
auto read_or_default(Reader&& reader, const Record& record, Key key)
{
    if (auto value = reader(value_or_default(record, key)))
        return *value;
    return *reader(default_value(key));
}
