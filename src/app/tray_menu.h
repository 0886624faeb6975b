#pragma once

#include <QMenu>

#include <functional>

// The tray's context menu: two settings entries (tabs 0 and 1), a separator, the exit entry.
// The menu keeps no state, so every call builds the same menu. The caller owns it.
QMenu* create_tray_menu(std::function<void(int tab)> open_settings, std::function<void()> quit);
