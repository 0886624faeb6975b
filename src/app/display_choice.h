#pragma once

#include "settings/records.h"

#include <QString>

#include <variant>

struct AllDisplays
{
    bool operator==(const AllDisplays&) const = default;
};

// One display: its key and its index in the platform's list of screens.
struct OneDisplay
{
    QString key;
    int screen_index = 0;
    bool operator==(const OneDisplay&) const = default;
};

using DisplayChoice = std::variant<AllDisplays, OneDisplay>;

// Reads the `monitor` setting: "all"; a number (cut toward zero) or decimal text naming a
// screen that exists; anything else, or a missing value, is the primary display.
DisplayChoice choose_display(const AppSettings& settings, int screen_count, int primary_index);

// True when the display choice differs as stored: "0" and 0 differ, absent equals absent.
bool display_choice_changed(const AppSettings& old_settings, const AppSettings& new_settings);
