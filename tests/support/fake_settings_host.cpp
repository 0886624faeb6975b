/*
 * Keeps what a settings dialog hands over, as copies in lists or as counts, so a test can check
 * both how often and in what order calls came.
 */
#include "support/fake_settings_host.h"

void FakeSettingsHost::apply_preview(const AppSettings& settings)
{
    previews.append(settings);
}

void FakeSettingsHost::adopt_announcements(const nlohmann::ordered_json&, const nlohmann::ordered_json&)
{
    ++adopted;
}

QString FakeSettingsHost::settings_path() const
{
    return path;
}

void FakeSettingsHost::update_autostart(bool enable)
{
    autostart_calls.append(enable);
}

void FakeSettingsHost::start_announcement_fetch(QObject*, AnnouncementsDelivery)
{
    ++fetches;
}
