#pragma once

#include "settings/records.h"

#include <QDialog>
#include <QList>
#include <QString>

class DialogAnnouncements;
class GeneralTab;
class MonitorConfigWidget;
class QComboBox;
class QKeyEvent;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class SettingsHost;

// The settings window: edits a working copy of all settings and previews every edit through
// the host; Save writes the file and the autostart registration, any other close leaves both
// alone. The general tab and the per-display panels are their own widgets; the announcements
// are an object of their own.
class SettingsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDialog)

public:
    // `target_tab` 0 opens the general tab, 1 the display tab; any other number the first.
    // `live_settings` are the host's; the dialog works on its own copy.
    SettingsDialog(SettingsHost& host, const AppSettings& live_settings, int target_tab = 0, QWidget* parent = nullptr);

    // The primary display key, read afresh from the platform's screen list.
    static QString get_primary_idx_str();

    // `index` 0 shows the general tab, 1 the display tab; any other number changes nothing.
    void show_tab(int index);
    int current_tab() const;
    // All settings as the dialog has them now: what Save writes and a preview shows.
    const AppSettings& working_copy() const;
    GeneralTab* general_tab() const;
    // One panel per screen present at construction, in the platform's order: the panel at
    // index i edits display key i.
    const QList<MonitorConfigWidget*>& display_panels() const;

    void on_target_disp_changed(int index);
    void update_settings_from_ui();
    void preview_changes();
    void reset_to_defaults();
    // Closes with the accepted result once the file is written; when it cannot be, the dialog
    // stays open with a message and the edits stay previewed, to retry or close.
    void save_and_close();

    // The announcement box on the general tab, its fetches and read marks.
    DialogAnnouncements& announcements() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void init_ui();
    void connect_signals();
    void show_save_failure(const QString& reason);

    SettingsHost& manager;
    // The working copy; shares nothing with the settings it was taken from.
    AppSettings settings;
    QList<MonitorConfigWidget*> monitor_widgets;

    // Named for tests and screenshots to find: "tabs", "display_choice", "display_pages",
    // "reset_button", "save_button".
    QTabWidget* tabs = nullptr;
    GeneralTab* general = nullptr;
    QComboBox* target_disp_combo = nullptr;
    QStackedWidget* disp_stacked = nullptr;
    QPushButton* reset_btn = nullptr;
    QPushButton* save_btn = nullptr;
    DialogAnnouncements* announcement_part = nullptr;
};
