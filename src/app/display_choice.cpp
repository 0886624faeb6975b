#include "app/display_choice.h"

#include "settings/value_readers.h"

DisplayChoice choose_display(const AppSettings& settings, int screen_count, int primary_index)
{
    const OneDisplay primary{QString::number(primary_index), primary_index};
    const auto* target = find_value(settings, "monitor");
    if (!target)
        return primary;
    if (target->is_string() && target->get_ref<const std::string&>() == "all")
        return AllDisplays{};
    const std::optional<long long> n = read_whole_number(*target);
    if (n && *n >= 0 && *n < screen_count)
        return OneDisplay{QString::number(*n), static_cast<int>(*n)};
    return primary;
}

bool display_choice_changed(const AppSettings& old_settings, const AppSettings& new_settings)
{
    const auto* before = find_value(old_settings, "monitor");
    const auto* after = find_value(new_settings, "monitor");
    if (!before || !after)
        return before != after;
    return *before != *after;
}
