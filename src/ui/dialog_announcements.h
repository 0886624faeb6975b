#pragma once

#include "settings/records.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class AnnouncementBox;
class QVBoxLayout;
class SettingsHost;

// The settings dialog's announcements: the box on the general tab, its fetches and read marks.
// It keeps the announcement keys of the dialog's working copy; after every change of the list
// or the read marks it rebuilds the box and hands both to the host. The dialog holds it.
class DialogAnnouncements final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogAnnouncements)

public:
    // `settings` is the dialog's working copy and `area` the box's place; both outlive this.
    DialogAnnouncements(SettingsHost& host, AppSettings& settings, QVBoxLayout* area, QObject* parent = nullptr);

    // Rebuilds the box from the working copy, which then goes to the host.
    void update_ui();
    // The fetch a dialog starts when it opens; a failure shows nothing.
    void fetch_in_background();
    // The box's "↻ 更新": its button waits until the fetch ends; a list that arrives is written
    // to the file with the working copy.
    void manual_refresh();
    // Opens `link` when it is a web address, then marks `id` read.
    void open_link_and_read(const QString& link, const QString& id);
    // Marks `id` read and writes the whole working copy, so the file also gets the edits made so far.
    void mark_as_read(const QString& id);
    AnnouncementBox* box() const; // null while no announcement is shown

signals:
    // The list is absent when every attempt of a manual refresh failed.
    void fetched(const std::optional<nlohmann::ordered_json>& list, bool manual);

private:
    void start_fetch(bool manual);
    void on_fetched(const std::optional<nlohmann::ordered_json>& list, bool manual);

    SettingsHost& host;
    AppSettings& settings;
    QVBoxLayout* const area;
    QPointer<AnnouncementBox> shown_box;
    bool manual_refresh_running = false;
};
