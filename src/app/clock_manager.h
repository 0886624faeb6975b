#pragma once

#include "calendar/calendar_event.h"
#include "overlay/clock_host.h"
#include "settings/records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class CalendarFetchThread;
class ClockWindow;
class QMenu;
class QScreen;
class QSystemTrayIcon;

// The program's controller: owns the live settings, the overlay windows, the latest calendar
// events and the timers, and is the one door through which settings become live.
class ClockManager final : public QObject, public ClockHost
{
    Q_OBJECT

public:
    explicit ClockManager(const QString& settings_path, QObject* parent = nullptr);
    ~ClockManager() override;
    Q_DISABLE_COPY_MOVE(ClockManager)

    void apply_preview(const AppSettings& new_settings);
    void create_window(const QString& display_key, QScreen* screen);
    void update_all_clocks();
    void on_events_updated(const EventsByMonitor& events);
    void open_settings(int target_tab = 0);

    void setup_tray_icon();
    void update_tray_icon();
    QMenu* create_menu();
    int get_unread_count() const;

    // Stops the calendar worker and waits for its thread; called once the loop has returned.
    void shutdown();

    const AppSettings& live_settings() const override;
    const EventsByMonitor& latest_events() const override;
    const QList<ClockWindow*>& overlay_windows() const;
    QSystemTrayIcon* tray() const;

private:
    void replace_tray_menu();
    void start_ticks();

    AppSettings settings;
    QList<ClockWindow*> windows;
    EventsByMonitor current_events;
    std::unique_ptr<CalendarFetchThread> cal_thread;
    QSystemTrayIcon* tray_icon = nullptr;
    QPointer<QMenu> tray_menu; // the tray icon does not own its context menu
    QTimer timer;
};
