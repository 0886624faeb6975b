/*
 * Turns the stored monitor setting into the display to use, and compares two settings as stored,
 * without resolving either to a screen.
 */
#include "app/display_choice.h"

#include "settings/setting_keys.h"
#include "settings/value_readers.h"

DisplayChoice choose_display(const AppSettings& settings, int screen_count, int primary_index)
{
    const nlohmann::ordered_json& target = value_or_default(settings, keys::MONITOR);
    if (target.is_string() && target.get_ref<const std::string&>() == "all")
        return AllDisplays{};
    const std::optional<long long> n = read_whole_number(target);
    // With two screens, 1 gives key "1" and index 1, while 2 or -1 falls through to the primary
    // display.
    if (n && *n >= 0 && *n < screen_count)
        return OneDisplay{QString::number(*n), static_cast<int>(*n)};
    return OneDisplay{QString::number(primary_index), primary_index};
}

bool display_choice_changed(const AppSettings& old_settings, const AppSettings& new_settings)
{
    const auto* before = stored_value(old_settings, keys::MONITOR);
    const auto* after = stored_value(new_settings, keys::MONITOR);
    // With a side absent the pointers are compared, which differ only when exactly one is null.
    if (!before || !after)
        return before != after;
    return *before != *after;
}
