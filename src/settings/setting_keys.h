#pragma once

#include "settings/records.h"
#include "settings/value_readers.h"

#include <QString>

#include <optional>
#include <string_view>
#include <tuple>

// Every key of the settings records, each declared once with its type, its default and, for
// a number the dialog edits, the range its control offers. APP_TABLE, MONITOR_TABLE and
// CLOCK_TABLE give the order of the keys in a new settings file; defaults.cpp builds
// DEFAULT_SETTINGS and DEFAULT_MONITOR_SETTINGS from them. Keys of older versions and the
// keys of a countdown alert have no default: theirs reads as null.
//
// Reading a key as its type, with its default (the readers of value_readers.h, which read
// any stored value without a type error):
//     const long long padding = read_setting(screen_settings, keys::PADDING);
//     flags read as read_flag, texts as read_text, whole numbers and numbers fall back on the
//     default when the stored value cannot be read. A range is what the dialog offers; a
//     hand-edited value outside it reads as stored.
// Reading a key as JSON: value_or_default(record, key), or default_value(key) alone.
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
// Adding a key: its line here in the block of its record, and its name in that record's table
// at the place the key takes in a new settings file.

namespace record {
struct App;
struct Monitor;
struct Clock;
struct Alert;
} // namespace record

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

using AppKey = SettingKey<record::App>;
using MonitorKey = SettingKey<record::Monitor>;
using ClockKey = SettingKey<record::Clock>;
using AlertKey = SettingKey<record::Alert>;

// A true or false value.
template <typename RecordTag>
struct FlagKey : SettingKey<RecordTag>
{
    constexpr FlagKey(std::string_view key_name, bool default_flag)
        : SettingKey<RecordTag>(key_name)
        , initial(default_flag)
    {
    }
    bool initial;
};

// A whole number, and the range the dialog's control offers.
template <typename RecordTag>
struct WholeKey : SettingKey<RecordTag>
{
    constexpr WholeKey(std::string_view key_name, long long default_number, long long low, long long high)
        : SettingKey<RecordTag>(key_name)
        , initial(default_number)
        , minimum(low)
        , maximum(high)
    {
    }
    long long initial;
    long long minimum;
    long long maximum;
};

// A number that may hold a fraction, and the range the dialog's control offers.
template <typename RecordTag>
struct NumberKey : SettingKey<RecordTag>
{
    constexpr NumberKey(std::string_view key_name, double default_number, double low, double high)
        : SettingKey<RecordTag>(key_name)
        , initial(default_number)
        , minimum(low)
        , maximum(high)
    {
    }
    double initial;
    double minimum;
    double maximum;
};

// A text: a colour, a choice of a list, a format or an address.
template <typename RecordTag>
struct TextKey : SettingKey<RecordTag>
{
    constexpr TextKey(std::string_view key_name, std::string_view default_text)
        : SettingKey<RecordTag>(key_name)
        , initial(default_text)
    {
    }
    std::string_view initial;
};

// A list or a map, with the function that builds its default.
template <typename RecordTag>
struct JsonKey : SettingKey<RecordTag>
{
    constexpr JsonKey(std::string_view key_name, nlohmann::ordered_json (*make_default)())
        : SettingKey<RecordTag>(key_name)
        , initial(make_default)
    {
    }
    nlohmann::ordered_json (*initial)();
};

// The defaults of the lists (defaults.cpp).
nlohmann::ordered_json empty_map();
nlohmann::ordered_json empty_list();
nlohmann::ordered_json default_clock_list(); // one clock, of the clock keys' defaults
nlohmann::ordered_json default_alert_list();

namespace keys {

using AppFlag = FlagKey<record::App>;
using AppWhole = WholeKey<record::App>;
using AppText = TextKey<record::App>;
using AppJson = JsonKey<record::App>;
using MonitorFlag = FlagKey<record::Monitor>;
using MonitorWhole = WholeKey<record::Monitor>;
using MonitorNumber = NumberKey<record::Monitor>;
using MonitorText = TextKey<record::Monitor>;
using MonitorJson = JsonKey<record::Monitor>;

// AppSettings.
inline constexpr AppText MONITOR{"monitor", "primary"};
inline constexpr AppFlag AUTOSTART{"autostart", false};
inline constexpr AppFlag STAY_ON_TOP{"stay_on_top", true};
inline constexpr AppFlag HOVER_FADE{"hover_fade", false};
inline constexpr AppWhole HOVER_BG_OPACITY{"hover_bg_opacity", 10, 0, 100};
inline constexpr AppWhole HOVER_TEXT_OPACITY{"hover_text_opacity", 50, 0, 100};
inline constexpr AppText CLIENT_ID{"client_id", ""};
inline constexpr AppJson MONITORS{"monitors", empty_map};
inline constexpr AppText LAST_ANNOUNCEMENT_CHECK{"last_announcement_check", "2000-01-01"};
inline constexpr AppJson ANNOUNCEMENTS{"announcements", empty_list};
inline constexpr AppJson READ_ANNOUNCEMENTS{"read_announcements", empty_list};
// Older name of hover_bg_opacity, copied over at load.
inline constexpr AppKey HOVER_OPACITY{"hover_opacity"};

// MonitorSettings.
inline constexpr MonitorText POSITION{"position", "bottom-right"};
inline constexpr MonitorWhole MARGIN_X{"margin_x", 20, 0, 5000};
inline constexpr MonitorWhole MARGIN_Y{"margin_y", 20, 0, 5000};
inline constexpr MonitorText BG_COLOR{"bg_color", "#000000"};
inline constexpr MonitorWhole BG_OPACITY{"bg_opacity", 50, 0, 100};
inline constexpr MonitorText TEXT_COLOR{"text_color", "#ffffff"};
inline constexpr MonitorWhole FONT_SIZE{"font_size", 24, 10, 150};
inline constexpr MonitorFlag FONT_BOLD{"font_bold", true};
inline constexpr MonitorWhole BORDER_RADIUS{"border_radius", 10, 0, 100};
inline constexpr MonitorWhole PADDING{"padding", 15, 0, 100};
inline constexpr MonitorText TEXT_ALIGNMENT{"text_alignment", "center"};
inline constexpr MonitorFlag SHOW_SECONDS{"show_seconds", true};
inline constexpr MonitorFlag USE_24HOUR{"use_24hour", true};
inline constexpr MonitorFlag LINE_BREAK{"line_break", true};
inline constexpr MonitorFlag SWAP_DATE_TIME{"swap_date_time", false};
inline constexpr MonitorText DATE_FORMAT{"date_format", "YYYY/MM/DD"};
inline constexpr MonitorText DAY_FORMAT{"day_format", "ja_short"};
inline constexpr MonitorText SEPARATOR{"separator", "------"};
inline constexpr MonitorJson CLOCKS{"clocks", default_clock_list};
inline constexpr MonitorFlag ENABLE_COUNTDOWN{"enable_countdown", false};
inline constexpr MonitorText ICAL_URL{"ical_url", ""};
// Minutes between fetches.
inline constexpr MonitorNumber ICAL_INTERVAL{"ical_interval", 5, 1, 60};
inline constexpr MonitorText COUNTDOWN_POSITION{"countdown_position", "bottom"};
inline constexpr MonitorWhole COUNTDOWN_MAX_ITEMS{"countdown_max_items", 3, 1, 10};
inline constexpr MonitorWhole COUNTDOWN_FONT_SIZE{"countdown_font_size", 16, 10, 100};
inline constexpr MonitorText COUNTDOWN_DEFAULT_COLOR{"countdown_default_color", "#aaaaaa"};
inline constexpr MonitorFlag COUNTDOWN_DEFAULT_BOLD{"countdown_default_bold", false};
inline constexpr MonitorText COUNTDOWN_FMT{"countdown_fmt", "次の「{schedule}」まで あと {countdown}"};
inline constexpr MonitorText INPROGRESS_FMT{"inprogress_fmt", "「{schedule}」進行中"};
inline constexpr MonitorText INPROGRESS_COLOR{"inprogress_color", "#10b981"};
inline constexpr MonitorFlag INPROGRESS_BOLD{"inprogress_bold", false};
inline constexpr MonitorJson COUNTDOWN_ALERTS{"countdown_alerts", default_alert_list};
// Older list of feed addresses, read when ical_url is blank.
inline constexpr MonitorKey ICAL_URLS{"ical_urls"};

// ClockEntry.
inline constexpr TextKey<record::Clock> LABEL{"label", "日本"};
inline constexpr TextKey<record::Clock> TIMEZONE{"timezone", "local"};
inline constexpr NumberKey<record::Clock> OFFSET_HOURS{"offset_hours", 0, -23, 23};
inline constexpr FlagKey<record::Clock> SHOW_DATE{"show_date", true};

// CountdownAlert.
inline constexpr AlertKey THRESHOLD_SEC{"threshold_sec"};
inline constexpr AlertKey COLOR{"color"};
inline constexpr AlertKey BOLD{"bold"};

// The keys with a default, in the order of a new settings file.
inline constexpr std::tuple APP_TABLE{MONITOR,
                                      AUTOSTART,
                                      STAY_ON_TOP,
                                      HOVER_FADE,
                                      HOVER_BG_OPACITY,
                                      HOVER_TEXT_OPACITY,
                                      CLIENT_ID,
                                      MONITORS,
                                      LAST_ANNOUNCEMENT_CHECK,
                                      ANNOUNCEMENTS,
                                      READ_ANNOUNCEMENTS};
inline constexpr std::tuple MONITOR_TABLE{POSITION,
                                          MARGIN_X,
                                          MARGIN_Y,
                                          BG_COLOR,
                                          BG_OPACITY,
                                          TEXT_COLOR,
                                          FONT_SIZE,
                                          FONT_BOLD,
                                          BORDER_RADIUS,
                                          PADDING,
                                          TEXT_ALIGNMENT,
                                          SHOW_SECONDS,
                                          USE_24HOUR,
                                          LINE_BREAK,
                                          SWAP_DATE_TIME,
                                          DATE_FORMAT,
                                          DAY_FORMAT,
                                          SEPARATOR,
                                          CLOCKS,
                                          ENABLE_COUNTDOWN,
                                          ICAL_URL,
                                          ICAL_INTERVAL,
                                          COUNTDOWN_POSITION,
                                          COUNTDOWN_MAX_ITEMS,
                                          COUNTDOWN_FONT_SIZE,
                                          COUNTDOWN_DEFAULT_COLOR,
                                          COUNTDOWN_DEFAULT_BOLD,
                                          COUNTDOWN_FMT,
                                          INPROGRESS_FMT,
                                          INPROGRESS_COLOR,
                                          INPROGRESS_BOLD,
                                          COUNTDOWN_ALERTS};
inline constexpr std::tuple CLOCK_TABLE{LABEL, TIMEZONE, OFFSET_HOURS, SHOW_DATE};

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

// A number as the settings file holds it: a whole number as an integer, as it came, so the
// file keeps "5", not "5.0".
nlohmann::ordered_json number_json(double value);

// A key's default as the settings file holds it.
template <typename Tag>
nlohmann::ordered_json initial_json(const FlagKey<Tag>& key)
{
    return key.initial;
}
template <typename Tag>
nlohmann::ordered_json initial_json(const WholeKey<Tag>& key)
{
    return key.initial;
}
template <typename Tag>
nlohmann::ordered_json initial_json(const NumberKey<Tag>& key)
{
    return number_json(key.initial);
}
template <typename Tag>
nlohmann::ordered_json initial_json(const TextKey<Tag>& key)
{
    return std::string(key.initial);
}
template <typename Tag>
nlohmann::ordered_json initial_json(const JsonKey<Tag>& key)
{
    return key.initial();
}

// A key's value as its type, with its default (see the top of this file).
template <typename Record, typename Tag>
bool read_setting(const Record& record, const FlagKey<Tag>& key)
{
    return read_flag(value_or_default(record, key));
}
template <typename Record, typename Tag>
long long read_setting(const Record& record, const WholeKey<Tag>& key)
{
    return read_or_default(read_whole_number, record, key);
}
template <typename Record, typename Tag>
double read_setting(const Record& record, const NumberKey<Tag>& key)
{
    return read_or_default(read_number, record, key);
}
template <typename Record, typename Tag>
QString read_setting(const Record& record, const TextKey<Tag>& key)
{
    return read_text(value_or_default(record, key));
}
