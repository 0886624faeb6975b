#pragma once

#include "calendar/calendar_event.h"
#include "online/online_config.h"
#include "overlay/clock_host.h"
#include "overlay/desktop_work_areas.h"
#include "settings/records.h"
#include "ui/settings_host.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class BackgroundTasks;
class CalendarFetchThread;
class ClockWindow;
class QMenu;
class QScreen;
class QSystemTrayIcon;
class SettingsDialog;

// The program's controller: owns the live settings, the overlay windows, the latest calendar
// events and the timers, and is the one door through which settings become live.
class ClockManager final : public QObject, public ClockHost, public SettingsHost
{
    Q_OBJECT

public:
    // `online` says where announcements and usage events go; the program gives the values it
    // was built with. Without it there are no online services, so a test never reaches them.
    explicit ClockManager(const QString& settings_path, QObject* parent = nullptr);
    ClockManager(const QString& settings_path, const OnlineConfig& online, QObject* parent = nullptr);
    ~ClockManager() override;
    Q_DISABLE_COPY_MOVE(ClockManager)

    void apply_preview(const AppSettings& new_settings) override;
    void create_window(const QString& display_key, QScreen* screen);
    void update_all_clocks();
    void on_events_updated(const EventsByMonitor& events);
    // Opens the settings dialog on a tab, or switches an open one to it and brings it forward.
    void open_settings(int target_tab = 0);

    void setup_tray_icon();
    void update_tray_icon();
    QMenu* create_menu();
    int get_unread_count() const;

    // Usage events and the background tasks that announcements and usage events share.
    void send_ga4_event(const QString& event_name = QStringLiteral("app_ping"));
    const OnlineConfig& online_config() const;
    BackgroundTasks& background_tasks();

    // Cancels the background tasks and waits for them a bounded time, then stops the calendar
    // worker and waits for its thread; called once the loop has returned.
    void shutdown();

    const AppSettings& live_settings() const override;
    const EventsByMonitor& latest_events() const override;
    QRect work_area(const QScreen& screen) override;
    const QList<ClockWindow*>& overlay_windows() const;
    QSystemTrayIcon* tray() const;
    SettingsDialog* open_settings_dialog() const; // null while none is open

    void adopt_announcements(const nlohmann::ordered_json& announcements,
                             const nlohmann::ordered_json& read_announcements) override;
    QString settings_path() const override;
    void update_autostart(bool enable) override;
    void start_announcement_fetch(QObject* receiver, AnnouncementsDelivery done) override;

private:
    void replace_tray_menu();
    // Closes the windows and creates them anew for the current screens and the live settings.
    void rebuild_windows();
    void on_settings_closed(int result);
    void keep_dialog_above_panels();
    void quit_program();
    void start_ticks();
    void show_first_frame();
    const QIcon& program_icon();

    const QString settings_file;
    const OnlineConfig online_services;
    std::unique_ptr<BackgroundTasks> background;
    AppSettings settings;
    QList<ClockWindow*> windows;
    EventsByMonitor current_events;
    DesktopWorkAreas work_areas;
    std::unique_ptr<CalendarFetchThread> cal_thread;
    QSystemTrayIcon* tray_icon = nullptr;
    QPointer<QMenu> tray_menu; // the tray icon does not own its context menu
    QTimer timer;
    QTimer screen_settle_timer; // runs from a change of displays until the windows follow
    QTimer ga4_timer;
    // Runs without blocking the program's other windows, so the tray can still reach it.
    QPointer<SettingsDialog> settings_dialog;
    AppSettings original_settings; // the live settings when the dialog opened
    // The program's icon, loaded once for the tray and the dialog: a fresh icon has a new cache
    // key, and the scaled pictures Qt keeps of each stayed in its pixmap cache until it was full.
    QIcon base_icon;
    int shown_unread = -1; // the count the tray icon shows; none yet
};
