#pragma once

#include <nlohmann/json.hpp>

// Settings records are the JSON values of the settings file, kept in the file's key order.
// They are plain values: copying one copies every map and list inside it.
using MonitorSettings = nlohmann::ordered_json;
using ClockEntry = nlohmann::ordered_json;
using CountdownAlert = nlohmann::ordered_json;

// The whole settings record: a JSON object like the others, but a type of its own, so that a
// call giving it where a display's record is wanted (or the other way round) does not compile.
// Members are reached as in any JSON object (`settings["monitor"]`); `json()` gives the record
// to functions that take any JSON value, such as the file format and the value readers.
class AppSettings : private nlohmann::ordered_json
{
public:
    AppSettings(); // an empty object
    explicit AppSettings(nlohmann::ordered_json record);

    const nlohmann::ordered_json& json() const;
    nlohmann::ordered_json& json();

    using nlohmann::ordered_json::operator[];
    using nlohmann::ordered_json::at;
    using nlohmann::ordered_json::contains;
    using nlohmann::ordered_json::erase;
    using nlohmann::ordered_json::is_object;
    using nlohmann::ordered_json::items;
    using nlohmann::ordered_json::size;

    friend bool operator==(const AppSettings& a, const AppSettings& b);
};

extern const AppSettings DEFAULT_SETTINGS;
extern const MonitorSettings DEFAULT_MONITOR_SETTINGS;
