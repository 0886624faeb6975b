/*
 * Drives a ClockManager while displays are plugged in, changed and unplugged, and checks which
 * windows exist, on which display and where. Each test builds its own settings folder and manager,
 * but the list of screens belongs to the application and is shared, so a test that passes leaves
 * none of its displays behind. The manager rebuilds its windows only once the changes have
 * settled, so results are polled with a timeout. Whether windows were rebuilt or kept is told by
 * comparing guarded pointers from before and after.
 */
#include "app/clock_manager.h"
#include "overlay/clock_window.h"
#include "settings/settings_store.h"
#include "support/list_fields.h"
#include "support/plugged_screen.h"
#include "support/stdout_capture.h"
#include "support/temp_settings_dir.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

using nlohmann::ordered_json;

namespace {

// Longer than the manager waits for display changes to settle.
constexpr int SETTLED_MS = 5000;

// The work area leaves out the top 40 rows and ends at the same bottom edge, 40 + 560 = 600. A
// panel placed by the full geometry could therefore land outside it.
const QRect PLUGGED(3000, 0, 800, 600);
const QRect PLUGGED_WORK_AREA(3000, 40, 800, 560);

// One key per window in the manager's order, so a single comparison checks the number of windows,
// their order and their displays.
QStringList keys_of(const QList<ClockWindow*>& windows)
{
    return fields_of(windows, &ClockWindow::monitor_idx_str);
}

// Works on a copy, so the base settings stay as they were. The monitor value is either "all" or a
// screen index written as a string.
AppSettings showing_on(const AppSettings& base, ordered_json monitor)
{
    AppSettings s = base;
    s["monitor"] = std::move(monitor);
    return s;
}

// Adds width and height itself because QRect::right() and bottom() lie one pixel short of the
// edge. With x 3000 and width 1280 this gives 4280, where right() gives 4279, so margins come out
// as round numbers.
QPoint corner_of(const QRect& r, Qt::Corner corner)
{
    switch (corner) {
    case Qt::TopLeftCorner: return r.topLeft();
    case Qt::TopRightCorner: return {r.x() + r.width(), r.y()};
    case Qt::BottomLeftCorner: return {r.x(), r.y() + r.height()};
    // Leaves the switch for the return below it, which also gives the function a value on every
    // path.
    case Qt::BottomRightCorner: break;
    }
    return {r.x() + r.width(), r.y() + r.height()};
}

// Takes what was captured so far and keeps only the clock's error lines, as the test framework may
// write to the same output. Lines taken once are not seen by the next call.
QStringList program_lines(StdoutCapture& out)
{
    QStringList lines = out.take_lines();
    lines.removeIf([](const QString& line) { return !line.startsWith("Clock update error: "); });
    return lines;
}

} // namespace

class TestScreenChanges : public QObject
{
    Q_OBJECT

private slots:
    void windows_follow_a_plugged_display();
    void a_burst_of_changes_rebuilds_once();
    void primary_change_moves_the_panel();
    void vanished_display_prints_once_then_rebuilds();
    void panel_follows_its_display_area_data();
    void panel_follows_its_display_area();
};

void TestScreenChanges::windows_follow_a_plugged_display()
{
    // Declared before the manager so that it is destroyed after it: the settings folder outlives
    // the object that uses it.
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.apply_preview(showing_on(manager.live_settings(), "all"));
    // Holds only if the test platform starts with exactly one display. The key "1" for the plugged
    // one rests on that too.
    QCOMPARE(keys_of(manager.overlay_windows()), QStringList{"0"});

    QScreen* screen = plug_screen(PLUGGED, PLUGGED_WORK_AREA);
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(keys_of(manager.overlay_windows()), (QStringList{"0", "1"}), SETTLED_MS);
    // Not to be used after the unplug below, since the rebuild replaces the windows.
    const ClockWindow* added = manager.overlay_windows()[1];
    QCOMPARE(added->display(), screen);
    QVERIFY2(PLUGGED_WORK_AREA.contains(added->geometry()), "the new panel sits in the new display's work area");

    unplug_screen(screen);
    QTRY_COMPARE_WITH_TIMEOUT(keys_of(manager.overlay_windows()), QStringList{"0"}, SETTLED_MS);
    QCOMPARE(manager.overlay_windows().first()->display(), QGuiApplication::primaryScreen());
}

void TestScreenChanges::a_burst_of_changes_rebuilds_once()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.apply_preview(showing_on(manager.live_settings(), "all"));
    // Guarded pointers turn null when their window is deleted. A plain pointer could compare equal
    // to a new window that happens to get the old address.
    const QList<QPointer<ClockWindow>> before = guarded(manager.overlay_windows());

    QElapsedTimer since_first;
    since_first.start();
    QScreen* first = plug_screen(PLUGGED, PLUGGED_WORK_AREA);
    // Short enough for the second display to arrive while the manager is still waiting because of
    // the first.
    QTest::qWait(200);
    QScreen* second = plug_screen(PLUGGED.translated(800, 0), PLUGGED_WORK_AREA.translated(800, 0));
    QVERIFY(first && second);
    // Still settling (the manager waits a second after the last change): the windows stay as they
    // were. A machine too loaded to plug both within that second cannot tell.
    if (since_first.elapsed() < 900) {
        QCOMPARE(guarded(manager.overlay_windows()), before);
        // Two lists of null guards would also be equal, so this checks that the window is still
        // alive.
        QVERIFY(before.first());
    }

    QTRY_COMPARE_WITH_TIMEOUT(manager.overlay_windows().size(), 3, SETTLED_MS);
    const QList<QPointer<ClockWindow>> rebuilt = guarded(manager.overlay_windows());
    // Twice the manager's one-second wait, so a separate rebuild for either display would have
    // replaced the windows by now.
    QTest::qWait(2000);
    QCOMPARE(guarded(manager.overlay_windows()), rebuilt);

    unplug_screen(second);
    unplug_screen(first);
}

void TestScreenChanges::primary_change_moves_the_panel()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    QScreen* original = QGuiApplication::primaryScreen();
    QCOMPARE(manager.overlay_windows().first()->display(), original);

    QScreen* screen = plug_screen(PLUGGED, PLUGGED_WORK_AREA);
    QVERIFY(screen);
    // Reports the change the way a platform plugin does, so Qt updates its primary screen before
    // the next line reads it.
    QWindowSystemInterface::handlePrimaryScreenChanged(screen->handle());
    QCOMPARE(QGuiApplication::primaryScreen(), screen);

    QTRY_COMPARE_WITH_TIMEOUT(manager.overlay_windows().first()->display(), screen, SETTLED_MS);
    QCOMPARE(manager.overlay_windows().size(), 1);
    // Qt keeps the primary screen first in its list, so the plugged display's index changes with
    // its role and is looked up here.
    const QString key = QString::number(QGuiApplication::screens().indexOf(screen));
    QCOMPARE(manager.overlay_windows().first()->monitor_idx_str, key);

    // The original becomes primary again before the unplug, so the display being removed is not
    // the primary one.
    QWindowSystemInterface::handlePrimaryScreenChanged(original->handle());
    unplug_screen(screen);
    QTRY_COMPARE_WITH_TIMEOUT(manager.overlay_windows().first()->display(), original, SETTLED_MS);
}

void TestScreenChanges::vanished_display_prints_once_then_rebuilds()
{
    // Plugged in before the manager exists, so the window can be placed on it at once and no
    // settling has to be awaited below.
    QScreen* screen = plug_screen(PLUGGED, PLUGGED_WORK_AREA);
    QVERIFY(screen);
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.apply_preview(showing_on(manager.live_settings(), "1"));
    QCOMPARE(manager.overlay_windows().first()->display(), screen);
    const QPointer<ClockWindow> stranded = manager.overlay_windows().first();

    // Started only after the window is in place, so the count covers just what is printed from the
    // unplugging on.
    StdoutCapture out;
    QVERIFY(out.is_active());
    unplug_screen(screen);
    // Edits before the displays settle, each a new text to place: the stranded window says so once.
    for (int edit = 0; edit < 5; ++edit) {
        AppSettings edited = manager.live_settings();
        // Font sizes 30 to 34: each pass differs from the one before, so no edit can be passed
        // over as unchanged.
        edited["monitors"]["1"] = ordered_json{{"font_size", 30 + edit}};
        manager.apply_preview(edited);
    }
    QCOMPARE(program_lines(out), QStringList{"Clock update error: display 1 is no longer connected"});

    // The old window may already be deleted or merely dropped from the list; either one shows that
    // the rebuild has happened.
    QTRY_VERIFY_WITH_TIMEOUT(stranded.isNull() || !manager.overlay_windows().contains(stranded.data()), SETTLED_MS);
    // The settings still name display 1, which is gone, so the panel falls back to the primary
    // display under key "0".
    QCOMPARE(keys_of(manager.overlay_windows()), QStringList{"0"});
    QCOMPARE(manager.overlay_windows().first()->display(), QGuiApplication::primaryScreen());
    manager.update_all_clocks();
    QCOMPARE(program_lines(out), QStringList());
}

void TestScreenChanges::panel_follows_its_display_area_data()
{
    // The display's new geometry and work area, the panel's corner, and where that corner of
    // the panel must then be: 20 pixels (the default margins) in from the new work area's.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("work_area");
    QTest::addColumn<QString>("position");
    QTest::addColumn<Qt::Corner>("corner");
    QTest::addColumn<QPoint>("expected");

    // The new work area ends at x 3000 + 1280 = 4280 and y 40 + 984 = 1024; 20 pixels in from both
    // gives (4260, 1004).
    QTest::newRow("new resolution") << QRect(3000, 0, 1280, 1024) << QRect(3000, 40, 1280, 984) << "bottom-right"
                                    << Qt::BottomRightCorner << QPoint(4260, 1004);
    // In this row and the next two the geometry stays the same and only the work area changes, so
    // following the geometry alone would fail them. Here the bottom is 540, and 540 - 20 = 520.
    QTest::newRow("panel appears at the bottom")
        << PLUGGED << QRect(3000, 0, 800, 540) << "bottom-left" << Qt::BottomLeftCorner << QPoint(3020, 520);
    QTest::newRow("panel moves to the left")
        << PLUGGED << QRect(3100, 0, 700, 600) << "top-left" << Qt::TopLeftCorner << QPoint(3120, 20);
    QTest::newRow("panel moves to the top")
        << PLUGGED << QRect(3000, 60, 800, 540) << "top-right" << Qt::TopRightCorner << QPoint(3780, 80);
    QTest::newRow("display moved in the desktop") << QRect(0, 1024, 800, 600) << QRect(0, 1064, 800, 560)
                                                  << "bottom-right" << Qt::BottomRightCorner << QPoint(780, 1604);
}

void TestScreenChanges::panel_follows_its_display_area()
{
    QFETCH(QRect, geometry);
    QFETCH(QRect, work_area);
    QFETCH(QString, position);
    QFETCH(Qt::Corner, corner);
    QFETCH(QPoint, expected);
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    AppSettings settings = showing_on(manager.live_settings(), "all");
    // Without seconds the text, and with it the place, changes once a minute; with them every
    // tick re-placed the panel anyway and hid the fault.
    settings["monitors"]["1"] = ordered_json{{"position", position.toStdString()}, {"show_seconds", false}};
    manager.apply_preview(settings);
    // Plugged in while the program runs, so its window comes from the rebuild that follows.
    QScreen* screen = plug_screen(PLUGGED, PLUGGED_WORK_AREA);
    QVERIFY(screen);
    // Declared after the manager, so it runs first on leaving: the display goes while the manager
    // still exists.
    const auto unplug = qScopeGuard([screen] { unplug_screen(screen); }); // also when a check fails
    QTRY_COMPARE_WITH_TIMEOUT(manager.overlay_windows().size(), 2, SETTLED_MS);
    const QList<QPointer<ClockWindow>> before = guarded(manager.overlay_windows());
    ClockWindow* window = manager.overlay_windows()[1];
    QCOMPARE(window->display(), screen);
    const QPoint first_place = window->pos();
    const QPoint other_place = manager.overlay_windows()[0]->pos();
    const QString text = window->text_label()->text();

    change_plugged_screen(screen, geometry, work_area);
    QTRY_COMPARE(corner_of(window->geometry(), corner), expected);
    // Rules out a row whose expected place is the one the panel already had, which would pass
    // without any move.
    QVERIFY(window->pos() != first_place);
    // Moved in place: no rebuild, the same text, and the other display's panel stays put.
    QCOMPARE(guarded(manager.overlay_windows()), before);
    QCOMPARE(window->text_label()->text(), text);
    QCOMPARE(manager.overlay_windows()[0]->pos(), other_place);
    QTest::qWait(1500); // past the manager's wait for display changes to settle
    QCOMPARE(guarded(manager.overlay_windows()), before);
}

QTEST_MAIN(TestScreenChanges)
#include "tst_screen_changes.moc"
