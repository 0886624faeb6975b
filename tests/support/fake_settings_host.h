#pragma once

#include "ui/settings_host.h"

#include <QList>
#include <QString>

// A settings dialog's owner for tests: records what the dialog hands over.
class FakeSettingsHost : public SettingsHost
{
public:
    void apply_preview(const AppSettings& settings) override;
    void adopt_announcements(const nlohmann::ordered_json& announcements,
                             const nlohmann::ordered_json& read_announcements) override;
    QString settings_path() const override;
    void update_autostart(bool enable) override;
    // Counts the request; the fake has no service, so the fetch never ends.
    void start_announcement_fetch(QObject* receiver, AnnouncementsDelivery done) override;

    QString path; // the file Save writes
    QList<AppSettings> previews;
    QList<bool> autostart_calls;
    int adopted = 0;
    int fetches = 0;
};
