#pragma once

#include <nlohmann/json.hpp>

// Settings records are the JSON values of the settings file, kept in the file's key order.
// They are plain values: copying one copies every map and list inside it.
using AppSettings = nlohmann::ordered_json;
using MonitorSettings = nlohmann::ordered_json;
using ClockEntry = nlohmann::ordered_json;
using CountdownAlert = nlohmann::ordered_json;

extern const AppSettings DEFAULT_SETTINGS;
extern const MonitorSettings DEFAULT_MONITOR_SETTINGS;
