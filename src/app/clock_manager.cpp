#include "app/clock_manager.h"

#include "app/display_choice.h"
#include "app/tray_icon_image.h"
#include "app/tray_menu.h"
#include "calendar/calendar_fetch_thread.h"
#include "overlay/clock_window.h"
#include "overlay/tick_schedule.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <chrono>

ClockManager::ClockManager(const QString& settings_path, QObject* parent)
    : QObject(parent)
    , settings(load_settings(settings_path))
{
    setup_tray_icon();
    cal_thread = std::make_unique<CalendarFetchThread>(settings);
    connect(cal_thread.get(), &CalendarFetchThread::events_updated, this, &ClockManager::on_events_updated,
            Qt::QueuedConnection);
    cal_thread->start();
    apply_preview(settings);
    start_ticks();
}

ClockManager::~ClockManager()
{
    shutdown();
    qDeleteAll(windows);
    delete tray_menu;
}

void ClockManager::shutdown()
{
    timer.stop();
    if (cal_thread)
        cal_thread->stop();
}

void ClockManager::apply_preview(const AppSettings& new_settings)
{
    const bool rebuild = windows.isEmpty() || display_choice_changed(settings, new_settings);
    settings = new_settings;
    cal_thread->trigger_fetch(settings);
    if (tray_icon)
        replace_tray_menu();

    const QList<QScreen*> screens = QGuiApplication::screens();
    // Qt lists the primary screen first, but the key follows its index wherever it is.
    const int primary_index = std::max(0, static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen())));
    if (!rebuild) {
        for (ClockWindow* window : std::as_const(windows))
            window->apply_style();
        return;
    }

    for (ClockWindow* window : std::as_const(windows)) {
        window->close();
        window->deleteLater();
    }
    windows.clear();
    if (screens.isEmpty())
        return;

    const DisplayChoice choice = choose_display(settings, static_cast<int>(screens.size()), primary_index);
    if (std::holds_alternative<AllDisplays>(choice)) {
        for (int i = 0; i < screens.size(); ++i)
            create_window(QString::number(i), screens[i]);
    } else {
        const OneDisplay& one = std::get<OneDisplay>(choice);
        create_window(one.key, screens[one.screen_index]);
    }
}

void ClockManager::create_window(const QString& display_key, QScreen* screen)
{
    auto* window = new ClockWindow(display_key, screen, *this);
    window->show();
    windows.append(window);
}

// Every tick is a single shot aimed just past the system clock's next whole second, so the
// seconds shown turn with the system's rather than at whatever phase the program started.
void ClockManager::start_ticks()
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    const auto arm = [this] { timer.start(delay_to_next_tick(std::chrono::system_clock::now())); };
    connect(&timer, &QTimer::timeout, this, [this, arm] {
        update_all_clocks();
        arm();
    });
    arm();
}

void ClockManager::update_all_clocks()
{
    for (ClockWindow* window : std::as_const(windows))
        window->update_time();
}

void ClockManager::on_events_updated(const EventsByMonitor& events)
{
    current_events = events;
    update_all_clocks();
}

void ClockManager::open_settings(int)
{
    // The settings dialog is not part of the program yet; the tray entries already lead here.
}

void ClockManager::setup_tray_icon()
{
    tray_icon = new QSystemTrayIcon(this);
    update_tray_icon();
    replace_tray_menu();
    tray_icon->show();
}

void ClockManager::replace_tray_menu()
{
    // The old menu may be the one whose entry led here, so it goes once control returns.
    QMenu* old = tray_menu;
    tray_menu = create_menu();
    tray_icon->setContextMenu(tray_menu);
    if (old)
        old->deleteLater();
}

void ClockManager::update_tray_icon()
{
    if (!tray_icon)
        return;
    tray_icon->setIcon(make_tray_icon(load_tray_base_icon(), get_unread_count()));
}

QMenu* ClockManager::create_menu()
{
    return create_tray_menu([this](int tab) { open_settings(tab); }, [] { QCoreApplication::exit(0); });
}

int ClockManager::get_unread_count() const
{
    // Announcements arrive with the settings dialog; until then nothing is unread.
    return 0;
}

const AppSettings& ClockManager::live_settings() const
{
    return settings;
}

const EventsByMonitor& ClockManager::latest_events() const
{
    return current_events;
}

const QList<ClockWindow*>& ClockManager::overlay_windows() const
{
    return windows;
}

QSystemTrayIcon* ClockManager::tray() const
{
    return tray_icon;
}
