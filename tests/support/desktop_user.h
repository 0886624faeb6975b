#pragma once

#include <QString>

#include <functional>

class AccessibilityTree;
class UserProgram;

// What a user does with the program on the desktop, for the end-to-end tests: read an overlay,
// click a control, pick an entry of the tray menu.

// Polls `condition` until it holds or `timeout_ms` of real time have passed. Unlike QTRY_*, which
// count only the time spent waiting between polls, this bounds conditions that are slow to ask
// (an accessibility walk, an xprop run) too.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);

// The text of the program's first overlay as a screen reader reads it (the label's plain text);
// empty when it has none yet.
QString overlay_text(AccessibilityTree& tree, const UserProgram& program);

// The texts of all the program's overlays, in the order of its accessibility tree.
QStringList overlay_texts(AccessibilityTree& tree, const UserProgram& program);

// Clicks the middle of the control with this role and name once it is on the screen.
bool click_control(AccessibilityTree& tree, const UserProgram& program, const QString& role, const QString& name);

// The tray menu's entries in their order (a separator stands before the last).
enum class TrayEntry
{
    settings = 0,
    appearance = 1,
    exit = 2
};

// Right-clicks the tray icon and picks the entry with the keyboard. Qt leaves open menus out of
// the accessibility tree, so the entries are reached by their order.
bool choose_from_tray(const UserProgram& program, TrayEntry entry);

// Whether the settings dialog shows the tab of this title (Qt names the tab bar after its
// current tab).
bool dialog_tab_shown(AccessibilityTree& tree, const UserProgram& program, const QString& title);
