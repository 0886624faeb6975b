#include "ui/dialog_announcements.h"

#include "online/announcements.h"
#include "online/http_client.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "ui/announcement_box.h"
#include "ui/settings_host.h"

#include <QDesktopServices>
#include <QLayout>
#include <QUrl>
#include <QVBoxLayout>

using nlohmann::ordered_json;

DialogAnnouncements::DialogAnnouncements(SettingsHost& settings_host,
                                         AppSettings& working_copy,
                                         QVBoxLayout* box_area,
                                         QObject* parent)
    : QObject(parent)
    , host(settings_host)
    , settings(working_copy)
    , area(box_area)
{
    connect(this, &DialogAnnouncements::fetched, this, &DialogAnnouncements::on_fetched, Qt::QueuedConnection);
}

void DialogAnnouncements::update_ui()
{
    while (QLayoutItem* item = area->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // It may be the box whose button led here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    shown_box = nullptr;

    const ordered_json& announcements = value_or_default(settings, keys::ANNOUNCEMENTS);
    const ordered_json& read = value_or_default(settings, keys::READ_ANNOUNCEMENTS);
    const QList<AnnouncementView> shown = shown_announcements(announcements);
    if (!shown.isEmpty()) {
        shown_box = new AnnouncementBox(shown, read_marks(read));
        // A rebuild while a manual refresh runs keeps its button waiting.
        shown_box->set_refreshing(manual_refresh_running);
        connect(shown_box, &AnnouncementBox::refresh_clicked, this, &DialogAnnouncements::manual_refresh);
        connect(shown_box, &AnnouncementBox::link_clicked, this, &DialogAnnouncements::open_link_and_read);
        connect(shown_box, &AnnouncementBox::read_clicked, this, &DialogAnnouncements::mark_as_read);
        area->addWidget(shown_box);
    }
    host.adopt_announcements(announcements, read);
}

void DialogAnnouncements::fetch_in_background()
{
    start_fetch(false);
}

void DialogAnnouncements::manual_refresh()
{
    manual_refresh_running = true;
    if (shown_box)
        shown_box->set_refreshing(true);
    start_fetch(true);
}

void DialogAnnouncements::start_fetch(bool manual)
{
    host.start_announcement_fetch(this, [this, manual](std::optional<ordered_json> list) {
        // A failed automatic fetch reports nothing.
        if (list || manual)
            emit fetched(list, manual);
    });
}

void DialogAnnouncements::on_fetched(const std::optional<ordered_json>& list, bool manual)
{
    if (list) {
        set_value(settings, keys::ANNOUNCEMENTS, *list);
        // Only the manual refresh writes the file; a failed write changes nothing else.
        if (manual)
            save_settings(settings, host.settings_path());
    }
    if (manual)
        manual_refresh_running = false;
    update_ui();
}

void DialogAnnouncements::open_link_and_read(const QString& link, const QString& id)
{
    // Only web pages: a file or program path from the service is never opened.
    const QUrl url(link);
    if (!link.isEmpty() && check_web_url(url).isEmpty())
        QDesktopServices::openUrl(url);
    mark_as_read(id);
}

void DialogAnnouncements::mark_as_read(const QString& id)
{
    if (!add_read_mark(settings, id))
        return;
    // The whole working copy, so the file also gets the edits made so far.
    save_settings(settings, host.settings_path());
    update_ui();
}

AnnouncementBox* DialogAnnouncements::box() const
{
    return shown_box;
}
