/*
 * Each record starts as an empty JSON object and gets its keys through set_value, with
 * initial_json supplying the value for each table key.
 */
#include "settings/records.h"
#include "settings/setting_keys.h"

// The defaults of a new settings file, built from the key tables in their order.

using nlohmann::ordered_json;

namespace {

template <typename Record, typename Table>
Record record_of(const Table& table)
{
    Record record(ordered_json::object());
    // The comma fold runs left to right, and ordered_json keeps insertion order, so the record's
    // keys follow the table.
    std::apply([&](const auto&... key) { (set_value(record, key, initial_json(key)), ...); }, table);
    return record;
}

ordered_json alert(int threshold_sec, const char* color, bool bold)
{
    CountdownAlert entry = ordered_json::object();
    set_value(entry, keys::THRESHOLD_SEC, threshold_sec);
    set_value(entry, keys::COLOR, color);
    set_value(entry, keys::BOLD, bold);
    return entry;
}

} // namespace

ordered_json empty_map()
{
    // A default-constructed ordered_json would be null, not an empty object.
    return ordered_json::object();
}

ordered_json empty_list()
{
    return ordered_json::array();
}

ordered_json default_clock_list()
{
    return ordered_json::array({record_of<ClockEntry>(keys::CLOCK_TABLE)});
}

ordered_json default_alert_list()
{
    return ordered_json::array({
        alert(3600, "#f59e0b", false),
        alert(900, "#ef4444", false),
        alert(10, "#dc2626", true),
    });
}

// Filled during static initialization, so initializers in other source files must not read these
// two.
const AppSettings DEFAULT_SETTINGS = record_of<AppSettings>(keys::APP_TABLE);
const MonitorSettings DEFAULT_MONITOR_SETTINGS = record_of<MonitorSettings>(keys::MONITOR_TABLE);
