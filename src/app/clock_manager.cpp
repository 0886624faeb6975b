#include "app/clock_manager.h"

#include "app/autostart.h"
#include "app/display_choice.h"
#include "app/first_paint_watch.h"
#include "app/tray_icon_image.h"
#include "app/tray_menu.h"
#include "calendar/calendar_fetch_thread.h"
#include "online/announcements.h"
#include "online/background_tasks.h"
#include "online/tls_backend.h"
#include "overlay/clock_window.h"
#include "overlay/tick_schedule.h"
#include "settings/diagnostics.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "settings/value_readers.h"
#include "ui/settings_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include <algorithm>
#include <chrono>

namespace {

// A display plugged in or out sends several changes in a row; the windows follow once.
constexpr int SCREEN_SETTLE_MS = 1000;
constexpr std::chrono::milliseconds USAGE_PING_INTERVAL{20 * 60 * 1000};
constexpr std::chrono::milliseconds FIRST_FRAME_WAIT{500};

} // namespace

ClockManager::ClockManager(const QString& settings_path, QObject* parent)
    : ClockManager(settings_path, OnlineConfig{}, parent)
{
}

ClockManager::ClockManager(const QString& settings_path, const OnlineConfig& online, QObject* parent)
    : QObject(parent)
    , settings_file(settings_path)
    , online_services(online)
    , background(std::make_unique<BackgroundTasks>())
    , settings(load_settings(settings_path))
{
    // The overlay is what the user waits for, so its first frame goes out before the slower rest:
    // the TLS set-up (about 8 ms) and the tray's image plugins (3.5 ms). The worker is started
    // afterwards with the live settings and fetches at once, as the first preview would ask.
    apply_preview(settings);
    show_first_frame();

    // Before any thread that may send a request starts, on this thread.
    load_tls_backend();
    setup_tray_icon();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray the program has no visible way in; say where the settings live.
        print_diagnostic(QStringLiteral("No system tray available: the tray menu appears when a tray starts; until "
                                        "then the settings are in %1")
                             .arg(QDir::toNativeSeparators(settings_path)));
    }
    // Whatever the settings hold.
    send_ga4_event(QStringLiteral("app_open"));
    connect(&ga4_timer, &QTimer::timeout, this, [this] { send_ga4_event(QStringLiteral("app_ping")); });
    ga4_timer.start(USAGE_PING_INTERVAL);
    CalendarFetchOptions fetch_options;
    // Its passes start on the clocks' ticks, so it wakes with them.
    fetch_options.until_next_pass = [] { return delay_to_next_tick(std::chrono::system_clock::now()); };
    cal_thread = std::make_unique<CalendarFetchThread>(settings, std::move(fetch_options));
    connect(cal_thread.get(),
            &CalendarFetchThread::events_updated,
            this,
            &ClockManager::on_events_updated,
            Qt::QueuedConnection);
    cal_thread->start();
    start_ticks();

    screen_settle_timer.setSingleShot(true);
    screen_settle_timer.setInterval(SCREEN_SETTLE_MS);
    connect(&screen_settle_timer, &QTimer::timeout, this, &ClockManager::rebuild_windows);
    // Each change restarts the wait, so a burst of them rebuilds the windows once.
    const auto settle = qOverload<>(&QTimer::start);
    connect(qGuiApp, &QGuiApplication::screenAdded, &screen_settle_timer, settle);
    connect(qGuiApp, &QGuiApplication::screenRemoved, &screen_settle_timer, settle);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &screen_settle_timer, settle);
}

// Runs the events that map the new windows and paint them, until each has been painted once or
// FIRST_FRAME_WAIT has passed (a window the platform never exposes must not hold start-up up).
// Socket notifiers wait: a termination signal read now would ask a loop not yet running to end.
void ClockManager::show_first_frame()
{
    FirstPaintWatch watch;
    for (ClockWindow* window : std::as_const(windows))
        watch.watch(window);
    if (watch.done())
        return;
    QEventLoop loop;
    connect(&watch, &FirstPaintWatch::all_painted, &loop, &QEventLoop::quit);
    QTimer::singleShot(FIRST_FRAME_WAIT, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeSocketNotifiers);
}

ClockManager::~ClockManager()
{
    if (settings_dialog) {
        settings_dialog->disconnect(this);
        delete settings_dialog;
    }
    shutdown();
    qDeleteAll(windows);
    delete tray_menu;
}

void ClockManager::shutdown()
{
    timer.stop();
    ga4_timer.stop();
    background->close();
    if (cal_thread)
        cal_thread->stop();
}

void ClockManager::apply_preview(const AppSettings& new_settings)
{
    const bool rebuild = windows.isEmpty() || display_choice_changed(settings, new_settings);
    settings = new_settings;
    if (cal_thread) // none yet in the first preview
        cal_thread->trigger_fetch(settings);
    if (tray_icon)
        replace_tray_menu();

    if (!rebuild) {
        for (ClockWindow* window : std::as_const(windows))
            window->apply_style();
    } else {
        rebuild_windows();
    }
    keep_dialog_above_panels();
}

// The dialog shares the panels' stay-on-top layer while they are in it, where the window mapped
// last is on top; panels are mapped again when they are rebuilt or change their flags.
void ClockManager::keep_dialog_above_panels()
{
    if (!settings_dialog)
        return;
    const bool on_top = read_flag(value_or_default(settings, keys::STAY_ON_TOP));
    if (settings_dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on_top) {
        const bool shown = settings_dialog->isVisible();
        // Setting a flag hides the window.
        settings_dialog->setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
        if (shown) {
            settings_dialog->show();
            settings_dialog->activateWindow();
        }
    }
    settings_dialog->raise();
}

void ClockManager::rebuild_windows()
{
    // A rebuild reads the screens afresh, so a pending one after a display change is done too.
    screen_settle_timer.stop();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Qt lists the primary screen first, but the key follows its index wherever it is.
    const int primary_index = std::max(0, static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen())));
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
    // A new resolution, or a panel that appears or moves, leaves the window where it was; the
    // panel is fitted and placed anew in the screen's new work area, the text stays as it is.
    connect(screen, &QScreen::geometryChanged, window, &ClockWindow::follow_work_area);
    connect(screen, &QScreen::availableGeometryChanged, window, &ClockWindow::follow_work_area);
    // A dock that appears, goes or moves changes the work area without telling the screen.
    connect(&work_areas, &DesktopWorkAreas::changed, window, &ClockWindow::follow_work_area);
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

void ClockManager::open_settings(int target_tab)
{
    if (settings_dialog && settings_dialog->isVisible()) {
        settings_dialog->show_tab(target_tab);
        settings_dialog->raise();
        settings_dialog->activateWindow();
        return;
    }
    original_settings = settings;
    settings_dialog = new SettingsDialog(*this, settings, target_tab);
    if (!program_icon().isNull())
        settings_dialog->setWindowIcon(program_icon());
    connect(settings_dialog, &QDialog::finished, this, &ClockManager::on_settings_closed);
    keep_dialog_above_panels();
    // Measured on X11: while QDialog::exec() runs, the application-modal dialog keeps every
    // click from the tray icon, so a second request could never arrive. Shown modeless, the
    // dialog reports its result through finished().
    settings_dialog->show();
    settings_dialog->raise();
    settings_dialog->activateWindow();
}

void ClockManager::on_settings_closed(int result)
{
    SettingsDialog* dialog = settings_dialog;
    settings_dialog = nullptr;
    if (!dialog)
        return;
    if (result == QDialog::Accepted) {
        apply_preview(dialog->working_copy());
    } else {
        // Announcements received and read marks made meanwhile stay.
        AppSettings restored = original_settings;
        for (const AppKey key : {keys::ANNOUNCEMENTS, keys::READ_ANNOUNCEMENTS}) {
            if (const nlohmann::ordered_json* live = stored_value(settings, key))
                set_value(restored, key, *live);
            else
                restored.erase(key.name);
        }
        apply_preview(restored);
    }
    dialog->deleteLater();
}

void ClockManager::quit_program()
{
    // Closing as if without saving: the restore runs and nothing is written.
    if (settings_dialog)
        settings_dialog->reject();
    QCoreApplication::exit(0);
}

SettingsDialog* ClockManager::open_settings_dialog() const
{
    return settings_dialog;
}

void ClockManager::adopt_announcements(const nlohmann::ordered_json& announcements,
                                       const nlohmann::ordered_json& read_announcements)
{
    set_value(settings, keys::ANNOUNCEMENTS, announcements);
    set_value(settings, keys::READ_ANNOUNCEMENTS, read_announcements);
    update_tray_icon();
}

QString ClockManager::settings_path() const
{
    return settings_file;
}

void ClockManager::update_autostart(bool enable)
{
    update_autostart_registry(enable);
}

void ClockManager::start_announcement_fetch(QObject* receiver, AnnouncementsDelivery done)
{
    fetch_announcements_in_background(
        *background, announcements_request_url(online_services.announcements), receiver, std::move(done));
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
    // Every dialog opening reports the announcements; a badge drawn again for the same count
    // would be a new icon, and the tray's scaled pictures of each one would stay cached.
    const int unread = get_unread_count();
    if (unread == shown_unread)
        return;
    shown_unread = unread;
    tray_icon->setIcon(make_tray_icon(program_icon(), unread));
}

const QIcon& ClockManager::program_icon()
{
    if (base_icon.isNull())
        base_icon = load_tray_base_icon();
    return base_icon;
}

QMenu* ClockManager::create_menu()
{
    return create_tray_menu([this](int tab) { open_settings(tab); }, [this] { quit_program(); });
}

int ClockManager::get_unread_count() const
{
    return unread_count(settings);
}

void ClockManager::send_ga4_event(const QString& event_name)
{
    send_usage_event(online_services.usage, settings_file, event_name, *background);
}

const OnlineConfig& ClockManager::online_config() const
{
    return online_services;
}

BackgroundTasks& ClockManager::background_tasks()
{
    return *background;
}

const AppSettings& ClockManager::live_settings() const
{
    return settings;
}

QRect ClockManager::work_area(const QScreen& screen)
{
    return work_areas.work_area(screen);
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
