#pragma once

#include "online/announcement_fetch.h"
#include "settings/records.h"

#include <QString>

// What the settings dialog needs of the program that opened it. The clock manager implements
// it; tests fake it.
class SettingsHost
{
public:
    virtual ~SettingsHost() = default;

    // Makes a full copy of `settings` live: overlays, calendar worker and tray follow at once.
    virtual void apply_preview(const AppSettings& settings) = 0;
    // The live settings take these announcements and read marks, and the tray badge follows.
    virtual void adopt_announcements(const nlohmann::ordered_json& announcements,
                                     const nlohmann::ordered_json& read_announcements)
        = 0;
    // The settings file that Save writes.
    virtual QString settings_path() const = 0;
    // Registers the program to start at logon, or removes that registration.
    virtual void update_autostart(bool enable) = 0;
    // Fetches the announcements off the GUI thread. `done` gets the list, or nothing when every
    // attempt failed, later on this thread, and only while `receiver` still exists.
    virtual void start_announcement_fetch(QObject* receiver, AnnouncementsDelivery done) = 0;
};
