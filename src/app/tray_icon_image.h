#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The tray's base picture: icon.ico from the resource directory, else icon.png, else the icon
// compiled into the program, so the tray is never blank. The files are looked up afresh on
// every call.
QIcon load_tray_base_icon();

// The icon compiled into the program.
QIcon compiled_tray_icon();

// The 64 x 64 badge picture: base rendered at 64 x 64 (transparent when empty) with a red
// circle in the top-right corner holding the unread count, "9+" from 10. A count below 1
// draws no badge.
QImage draw_badge_image(const QIcon& base, int unread);

// What the tray shows: the base icon itself without unread announcements, else the badge.
QIcon make_tray_icon(const QIcon& base, int unread);
