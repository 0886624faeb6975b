/*
 * Runs a real ClockManager on a temporary settings directory and checks how settings, calendar
 * events and the tray menu act on it. Tests of a change take the live settings, edit a copy, hand
 * it to apply_preview and look at the resulting windows or menu. To tell whether an object was
 * kept or replaced, they hold a QPointer to it and call flush_deletions before looking. The
 * expected windows depend on the number of screens, and the table of targets covers one and two.
 */
#include "app/clock_manager.h"
#include "overlay/clock_window.h"
#include "settings/settings_store.h"
#include "support/json_metatype.h"
#include "support/list_fields.h"
#include "support/temp_settings_dir.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

using nlohmann::ordered_json;

namespace {

QStringList keys_of(const QList<ClockWindow*>& windows)
{
    return fields_of(windows, &ClockWindow::monitor_idx_str);
}

// Carries out pending deleteLater calls for all objects. They normally wait for the event loop,
// which does not run between the steps of a test, so a QPointer to a replaced object would still
// look alive without this.
void flush_deletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The order in which an overlay is first painted and the tray icon is made.
class StartOrder final : public QObject
{
public:
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The contains test records the first paint alone; later ones would otherwise add to the
        // list and break the comparison.
        if (event->type() == QEvent::Paint && qobject_cast<ClockWindow*>(watched) && !seen.contains("paint"))
            seen.append("paint");
        // The tray icon is the manager's first child; it is not yet a tray icon when added.
        if (event->type() == QEvent::ChildAdded && qobject_cast<ClockManager*>(watched) && !seen.contains("tray"))
            seen.append("tray");
        // False passes the event on, so watching does not disturb the start.
        return false;
    }
};

// Edits a copy, so the manager's live settings stay as they are until apply_preview receives the
// result.
AppSettings with_monitor(const AppSettings& base, ordered_json monitor)
{
    AppSettings s = base;
    s["monitor"] = std::move(monitor);
    return s;
}

} // namespace

class TestClockManager : public QObject
{
    Q_OBJECT

private slots:
    void builds_one_window_on_primary_display();
    void overlay_is_painted_before_the_tray_is_made();
    void targets_data();
    void targets();
    void restyle_keeps_windows();
    void display_change_rebuilds_windows();
    void number_and_text_are_different_choices();
    void rebuilds_tray_menu_on_every_apply();
    void calendar_result_reaches_windows();
    void exit_entry_ends_event_loop_with_zero();

private:
    int screen_count() const
    {
        return static_cast<int>(QGuiApplication::screens().size());
    }
};

void TestClockManager::builds_one_window_on_primary_display()
{
    // Declared before the manager, so the directory is in place when the path is asked for and is
    // destroyed after the manager.
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());

    QCOMPARE(manager.overlay_windows().size(), 1);
    ClockWindow* window = manager.overlay_windows().first();
    QCOMPARE(window->monitor_idx_str, QString("0"));
    QCOMPARE(window->display(), QGuiApplication::primaryScreen());
    QVERIFY(window->isVisible());
    QVERIFY(!window->text_label()->text().isEmpty());
    // A first start writes the settings file.
    QVERIFY(!dir.read_settings().isEmpty());
}

// The first frame does not wait for the TLS set-up and the tray's pictures.
void TestClockManager::overlay_is_painted_before_the_tray_is_made()
{
    TempSettingsDir dir;
    StartOrder order;
    // Both events happen inside the manager's constructor, so the filter must be installed on the
    // application before it runs.
    qApp->installEventFilter(&order);
    ClockManager manager(get_settings_path());
    qApp->removeEventFilter(&order);

    QCOMPARE(order.seen, QStringList({"paint", "tray"}));
    QVERIFY(manager.tray());
}

void TestClockManager::targets_data()
{
    QTest::addColumn<ordered_json>("monitor");
    QTest::addColumn<QStringList>("one_screen"); // window keys with one screen
    QTest::addColumn<QStringList>("two_screens"); // and with two

    QTest::newRow("primary") << ordered_json("primary") << QStringList{"0"} << QStringList{"0"};
    QTest::newRow("all") << ordered_json("all") << QStringList{"0"} << QStringList{"0", "1"};
    // With one screen, display 1 does not exist and the choice falls back to the primary one, key
    // 0. As text or as a number, 1 means the same display.
    QTest::newRow("text 1") << ordered_json("1") << QStringList{"0"} << QStringList{"1"};
    QTest::newRow("number 1") << ordered_json(1) << QStringList{"0"} << QStringList{"1"};
    // The fraction is cut off, not rounded: 1.7 gives display 1, while rounding would give 2,
    // which is out of range, and end at 0.
    QTest::newRow("fraction 1.7") << ordered_json(1.7) << QStringList{"0"} << QStringList{"1"};
    // Keys count from 0, so 2 is the first one that is missing with two screens.
    QTest::newRow("out of range") << ordered_json("2") << QStringList{"0"} << QStringList{"0"};
    QTest::newRow("null") << ordered_json(nullptr) << QStringList{"0"} << QStringList{"0"};
    // A list is not a choice even when it holds a usable key, so this ends at the primary display.
    QTest::newRow("list") << ordered_json::array({"1"}) << QStringList{"0"} << QStringList{"0"};
}

void TestClockManager::targets()
{
    QFETCH(ordered_json, monitor);
    QFETCH(QStringList, one_screen);
    QFETCH(QStringList, two_screens);
    // The table knows one or two screens; with more, the test stops here instead of comparing with
    // a column that does not fit.
    QVERIFY(screen_count() == 1 || screen_count() == 2);

    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.apply_preview(with_monitor(manager.live_settings(), monitor));

    const QStringList expected = screen_count() == 1 ? one_screen : two_screens;
    QCOMPARE(keys_of(manager.overlay_windows()), expected);
    // A window's key is also its index in Qt's screen list, which ties each window to the screen
    // it must be on.
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const ClockWindow* w : manager.overlay_windows())
        QCOMPARE(w->display(), screens[w->monitor_idx_str.toInt()]);
}

void TestClockManager::restyle_keeps_windows()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.apply_preview(with_monitor(manager.live_settings(), "all"));
    // QPointers turn null when their window is deleted. Plain addresses could match by chance if a
    // new window were given the memory of an old one.
    const QList<QPointer<ClockWindow>> before = guarded(manager.overlay_windows());

    AppSettings edited = manager.live_settings();
    // Colour and position change but the choice of displays does not, so the existing windows have
    // to take on the new look.
    edited["monitors"]["0"] = ordered_json{{"bg_color", "#ff0000"}, {"position", "top-left"}};
    manager.apply_preview(edited);
    flush_deletions();

    QCOMPARE(guarded(manager.overlay_windows()), before);
    for (const auto& w : before)
        QVERIFY(w);
    QCOMPARE(manager.overlay_windows().first()->background_color(), QColor(255, 0, 0, 127));
    QVERIFY(manager.live_settings() == edited);
}

void TestClockManager::display_change_rebuilds_windows()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    const QList<QPointer<ClockWindow>> before = guarded(manager.overlay_windows());

    // The window was on display 0 before and is again afterwards; the changed choice alone causes
    // the rebuild.
    manager.apply_preview(with_monitor(manager.live_settings(), "0"));
    flush_deletions();

    QCOMPARE(manager.overlay_windows().size(), 1);
    QVERIFY(before.first().isNull());
}

void TestClockManager::number_and_text_are_different_choices()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.apply_preview(with_monitor(manager.live_settings(), "0"));
    QPointer<ClockWindow> text_window = manager.overlay_windows().first();

    // The number 0 and the text "0" lead to the same display but are unequal as JSON values, so
    // the window is replaced.
    manager.apply_preview(with_monitor(manager.live_settings(), 0));
    flush_deletions();
    QVERIFY(text_window.isNull());
    QPointer<ClockWindow> number_window = manager.overlay_windows().first();

    // Applying the same number again is no change, and the window survives.
    manager.apply_preview(with_monitor(manager.live_settings(), 0));
    flush_deletions();
    QVERIFY(number_window);
    QCOMPARE(manager.overlay_windows().first(), number_window.data());
}

void TestClockManager::rebuilds_tray_menu_on_every_apply()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    QVERIFY(manager.tray());
    QPointer<QMenu> first = manager.tray()->contextMenu();
    QVERIFY(first);

    // Nothing in the settings differs, yet the old menu must be gone and a new one with its four
    // entries in place.
    manager.apply_preview(manager.live_settings());
    flush_deletions();
    QVERIFY(first.isNull());
    QVERIFY(manager.tray()->contextMenu());
    QCOMPARE(manager.tray()->contextMenu()->actions().size(), 4);
}

void TestClockManager::calendar_result_reaches_windows()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    AppSettings s = manager.live_settings();
    s["monitors"]["0"] = ordered_json{{"enable_countdown", true}, {"countdown_alerts", ordered_json::array()}};
    manager.apply_preview(s);
    QVERIFY(!manager.overlay_windows().first()->text_label()->text().contains("会議"));

    // Two hours ahead keeps the event in the future for the whole test, however slowly it runs.
    const auto start
        = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::hours(2);
    EventsByMonitor events;
    events["0"] = {CalendarEvent{"会議", start, start + std::chrono::hours(1)}};
    // An event filed under another display's key, which must not reach the window of display 0.
    events["5"] = {CalendarEvent{"elsewhere", start, start + std::chrono::hours(1)}};
    manager.on_events_updated(events);

    QCOMPARE(manager.latest_events(), events);
    const QString text = manager.overlay_windows().first()->text_label()->text();
    // The check stops before the remaining time, because that part depends on the moment the label
    // is read.
    QVERIFY2(text.contains("次の「会議」まで あと "), qPrintable(text));
    QVERIFY(!text.contains("elsewhere"));
}

void TestClockManager::exit_entry_ends_event_loop_with_zero()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    const QList<QAction*> entries = manager.tray()->contextMenu()->actions();
    QCOMPARE(entries.size(), 4);
    QAction* exit_entry = entries.last();
    QCOMPARE(exit_entry->text(), QString("❌ 終了する (Exit)"));

    // The program's loop, with its windows shown, ends with status 0 once the entry is chosen.
    QTimer::singleShot(0, exit_entry, &QAction::trigger);
    // A way out if the entry does not end the loop: after ten seconds the status is 7 and the
    // comparison fails instead of the test hanging.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

// The overlays and the tray menu are widgets, so this test needs the full QApplication that this
// macro creates.
QTEST_MAIN(TestClockManager)
#include "tst_clock_manager.moc"
