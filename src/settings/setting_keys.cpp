/*
 * Reads and writes record members by typed key, with one overload per kind of record over shared
 * helpers. value_or_default asks stored_value first and turns to default_value only when that
 * gives no pointer, so a stored value of the wrong type is still returned.
 */
#include "settings/setting_keys.h"

#include "settings/value_readers.h"

#include <cmath>

using nlohmann::ordered_json;

namespace {

const ordered_json& null_value()
{
    // Static, so the reference handed out for a key without a default stays valid after the call.
    static const ordered_json null;
    return null;
}

const ordered_json& member_or_null(const ordered_json& record, std::string_view name)
{
    const ordered_json* value = find_value(record, name);
    return value ? *value : null_value();
}

// Adding a member can move the others and leave earlier references dangling; `value` is its own
// object, so callers may copy it from the same record.
void set_member(ordered_json& record, std::string_view name, ordered_json value)
{
    record[name] = std::move(value);
}

} // namespace

const ordered_json& default_value(AppKey key)
{
    return member_or_null(DEFAULT_SETTINGS.json(), key.name);
}

const ordered_json& default_value(MonitorKey key)
{
    return member_or_null(DEFAULT_MONITOR_SETTINGS, key.name);
}

const ordered_json& default_value(ClockKey key)
{
    // Bound on the first call, so the defaults must be built by then; at() throws if the clock
    // list is empty.
    static const ordered_json& default_clock = DEFAULT_MONITOR_SETTINGS.at(keys::CLOCKS.name).at(0);
    return member_or_null(default_clock, key.name);
}

const ordered_json* stored_value(const AppSettings& settings, AppKey key)
{
    return find_value(settings.json(), key.name);
}

const ordered_json* stored_value(const MonitorSettings& record, MonitorKey key)
{
    return find_value(record, key.name);
}

const ordered_json* stored_value(const ClockEntry& clock, ClockKey key)
{
    return find_value(clock, key.name);
}

const ordered_json* stored_value(const CountdownAlert& alert, AlertKey key)
{
    return find_value(alert, key.name);
}

const ordered_json& value_or_default(const AppSettings& settings, AppKey key)
{
    const ordered_json* value = stored_value(settings, key);
    return value ? *value : default_value(key);
}

const ordered_json& value_or_default(const MonitorSettings& record, MonitorKey key)
{
    const ordered_json* value = stored_value(record, key);
    return value ? *value : default_value(key);
}

const ordered_json& value_or_default(const ClockEntry& clock, ClockKey key)
{
    const ordered_json* value = stored_value(clock, key);
    return value ? *value : default_value(key);
}

void set_value(AppSettings& settings, AppKey key, ordered_json value)
{
    set_member(settings.json(), key.name, std::move(value));
}

void set_value(MonitorSettings& record, MonitorKey key, ordered_json value)
{
    set_member(record, key.name, std::move(value));
}

void set_value(ClockEntry& clock, ClockKey key, ordered_json value)
{
    set_member(clock, key.name, std::move(value));
}

void set_value(CountdownAlert& alert, AlertKey key, ordered_json value)
{
    set_member(alert, key.name, std::move(value));
}

ordered_json number_json(double value)
{
    // 5.0 becomes 5, while 0.5 stays a double. NaN fails the first test and infinity the second,
    // and the bound keeps the cast within long long.
    if (std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return static_cast<long long>(value);
    return value;
}
