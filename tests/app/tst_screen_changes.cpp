#include "app/clock_manager.h"
#include "overlay/clock_window.h"
#include "settings/settings_store.h"
#include "support/plugged_screen.h"
#include "support/stdout_capture.h"
#include "support/temp_settings_dir.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

using nlohmann::ordered_json;

namespace {

// Longer than the manager waits for display changes to settle.
constexpr int SETTLED_MS = 5000;

const QRect PLUGGED(3000, 0, 800, 600);
const QRect PLUGGED_WORK_AREA(3000, 40, 800, 560);

QStringList keys_of(const QList<ClockWindow*>& windows)
{
    QStringList keys;
    for (const ClockWindow* w : windows)
        keys.append(w->monitor_idx_str);
    return keys;
}

QList<QPointer<ClockWindow>> guarded(const QList<ClockWindow*>& windows)
{
    QList<QPointer<ClockWindow>> out;
    for (ClockWindow* w : windows)
        out.append(w);
    return out;
}

AppSettings showing_on(const AppSettings& base, ordered_json monitor)
{
    AppSettings s = base;
    s["monitor"] = std::move(monitor);
    return s;
}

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
};

void TestScreenChanges::windows_follow_a_plugged_display()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.apply_preview(showing_on(manager.live_settings(), "all"));
    QCOMPARE(keys_of(manager.overlay_windows()), QStringList{"0"});

    QScreen* screen = plug_screen(PLUGGED, PLUGGED_WORK_AREA);
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(keys_of(manager.overlay_windows()), (QStringList{"0", "1"}), SETTLED_MS);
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
    const QList<QPointer<ClockWindow>> before = guarded(manager.overlay_windows());

    QElapsedTimer since_first;
    since_first.start();
    QScreen* first = plug_screen(PLUGGED, PLUGGED_WORK_AREA);
    QTest::qWait(200);
    QScreen* second = plug_screen(PLUGGED.translated(800, 0), PLUGGED_WORK_AREA.translated(800, 0));
    QVERIFY(first && second);
    // Still settling (the manager waits a second after the last change): the windows stay as they
    // were. A machine too loaded to plug both within that second cannot tell.
    if (since_first.elapsed() < 900) {
        QCOMPARE(guarded(manager.overlay_windows()), before);
        QVERIFY(before.first());
    }

    QTRY_COMPARE_WITH_TIMEOUT(manager.overlay_windows().size(), 3, SETTLED_MS);
    const QList<QPointer<ClockWindow>> rebuilt = guarded(manager.overlay_windows());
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
    QWindowSystemInterface::handlePrimaryScreenChanged(screen->handle());
    QCOMPARE(QGuiApplication::primaryScreen(), screen);

    QTRY_COMPARE_WITH_TIMEOUT(manager.overlay_windows().first()->display(), screen, SETTLED_MS);
    QCOMPARE(manager.overlay_windows().size(), 1);
    const QString key = QString::number(QGuiApplication::screens().indexOf(screen));
    QCOMPARE(manager.overlay_windows().first()->monitor_idx_str, key);

    QWindowSystemInterface::handlePrimaryScreenChanged(original->handle());
    unplug_screen(screen);
    QTRY_COMPARE_WITH_TIMEOUT(manager.overlay_windows().first()->display(), original, SETTLED_MS);
}

void TestScreenChanges::vanished_display_prints_once_then_rebuilds()
{
    QScreen* screen = plug_screen(PLUGGED, PLUGGED_WORK_AREA);
    QVERIFY(screen);
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.apply_preview(showing_on(manager.live_settings(), "1"));
    QCOMPARE(manager.overlay_windows().first()->display(), screen);
    const QPointer<ClockWindow> stranded = manager.overlay_windows().first();

    StdoutCapture out;
    QVERIFY(out.is_active());
    unplug_screen(screen);
    // Edits before the displays settle, each a new text to place: the stranded window says so once.
    for (int edit = 0; edit < 5; ++edit) {
        AppSettings edited = manager.live_settings();
        edited["monitors"]["1"] = ordered_json{{"font_size", 30 + edit}};
        manager.apply_preview(edited);
    }
    QCOMPARE(program_lines(out), QStringList{"Clock update error: display 1 is no longer connected"});

    QTRY_VERIFY_WITH_TIMEOUT(stranded.isNull() || !manager.overlay_windows().contains(stranded.data()), SETTLED_MS);
    QCOMPARE(keys_of(manager.overlay_windows()), QStringList{"0"});
    QCOMPARE(manager.overlay_windows().first()->display(), QGuiApplication::primaryScreen());
    manager.update_all_clocks();
    QCOMPARE(program_lines(out), QStringList());
}

QTEST_MAIN(TestScreenChanges)
#include "tst_screen_changes.moc"
