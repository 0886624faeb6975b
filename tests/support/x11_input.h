#pragma once

#include <QPoint>
#include <QString>

// Input through the X server itself (xdotool), as a user's mouse and keyboard give it.

// Moves the pointer to `global` and clicks `button` (1 left, 3 right).
bool x11_click_at(QPoint global, int button = 1);

// Presses and releases the keys (xdotool names, "Escape", "ctrl+a") in the focused window.
bool x11_key(const QString& keys);
