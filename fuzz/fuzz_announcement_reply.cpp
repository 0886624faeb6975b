// Announcement reply bytes -> reader -> stored list -> box model -> save -> load: whatever the
// service answers, what is kept can be shown at once within the box's bounds, the settings
// file takes it, and the next start reads it back unchanged instead of moving the file aside.
#include "fuzz_support.h"
#include "online/announcement_fetch.h"
#include "online/announcements.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdint>

namespace {

QString settings_folder;
QString settings_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_diagnostics();
    settings_folder = make_settings_folder();
    settings_path = settings_folder + QStringLiteral("/clock_settings.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HttpResult result;
    result.status = 200;
    result.body = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    AnnouncementReply reply = read_announcements_reply(result);
    if (reply.kind != AnnouncementReplyKind::Announcements)
        return 0;
    if (!reply.announcements.is_array() || reply.announcements.size() > MAX_ANNOUNCEMENTS)
        fail_check("a kept list is not a list within the entry bound");

    AppSettings settings = DEFAULT_SETTINGS;
    set_value(settings, keys::CLIENT_ID, std::string("fuzz"));
    set_value(settings, keys::ANNOUNCEMENTS, std::move(reply.announcements));

    const QList<AnnouncementView> shown = shown_announcements(value_or_default(settings, keys::ANNOUNCEMENTS));
    if (shown.size() > MAX_ANNOUNCEMENTS)
        fail_check("the box would show more than its bound");
    for (const AnnouncementView& view : shown)
        if (view.message.size() > MAX_SHOWN_MESSAGE_CHARS + 1)
            fail_check("a shown message is longer than its bound");
    if (unread_count(settings) > shown.size())
        fail_check("the badge counts what the box does not show");

    QFile::remove(settings_path);
    if (!save_settings(settings, settings_path))
        fail_check("the settings file refused a kept list");
    const AppSettings loaded = load_settings(settings_path);
    if (loaded != settings)
        fail_check("the kept list changed through save and load");
    if (QDir(settings_folder).entryList({QStringLiteral("*.broken-*")}, QDir::AllEntries | QDir::Hidden).size() > 0)
        fail_check("the saved file was moved aside at the next load");
    return 0;
}
