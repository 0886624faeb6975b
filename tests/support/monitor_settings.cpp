/*
 * Builds variants of the default monitor settings on a copy, so the shared defaults stay as they
 * are for the next test.
 */
#include "support/monitor_settings.h"

MonitorSettings defaults_with(const nlohmann::ordered_json& changes)
{
    MonitorSettings settings = DEFAULT_MONITOR_SETTINGS;
    // A null among the changes is stored as null; it does not remove the key.
    for (const auto& [key, value] : changes.items())
        settings[key] = value;
    return settings;
}

MonitorSettings defaults_without(const char* key)
{
    MonitorSettings settings = DEFAULT_MONITOR_SETTINGS;
    settings.erase(key);
    return settings;
}
