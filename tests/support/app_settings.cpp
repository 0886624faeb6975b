/*
 * Copies the defaults, then assigns each change whole; nested objects are not merged.
 */
#include "support/app_settings.h"

AppSettings app_defaults_with(const nlohmann::ordered_json& changes)
{
    AppSettings settings = DEFAULT_SETTINGS;
    for (const auto& [key, value] : changes.items())
        settings[key] = value;
    return settings;
}
