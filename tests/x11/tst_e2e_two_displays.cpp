#include "support/accessibility_tree.h"
#include "support/desktop_user.h"
#include "support/temp_settings_dir.h"
#include "support/user_program.h"
#include "support/x11_desktop.h"
#include "support/x11_properties.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

// One wide screen of Xvfb split into two monitors side by side through RandR, which Qt takes
// for two screens. (Xvfb's Xinerama gives Qt one.) The monitors last only while a client is
// connected, which the test itself is.
const QRect LEFT(0, 0, 1280, 1024);
const QRect RIGHT(1280, 0, 1280, 1024);

bool set_monitor(const QString& name, const QRect& area, const QString& output)
{
    const QString geometry
        = QStringLiteral("%1/338x%2/270+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    return QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), name, geometry, output}) == 0;
}

} // namespace

// The display choice "all" on two monitors: one overlay in the corner of each.
class TestTwoDisplays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void all_displays_show_one_overlay_each();

private:
    X11Desktop desktop;
};

void TestTwoDisplays::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    qInfo("program under test: %s", qPrintable(UserProgram::binary()));
    QVERIFY(set_monitor(QStringLiteral("left"), LEFT, QStringLiteral("screen")));
    QVERIFY(set_monitor(QStringLiteral("right"), RIGHT, QStringLiteral("none")));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 2, 20000);
    QVERIFY(desktop.start_window_manager());
    QVERIFY(desktop.start_compositor());
    QVERIFY(desktop.start_tray());
}

void TestTwoDisplays::all_displays_show_one_overlay_each()
{
    TempSettingsDir dir;
    dir.write_settings("{\r\n    \"monitor\": \"all\"\r\n}\r\n");
    UserProgram program(dir);
    QVERIFY(program.start());
    QVERIFY(wait_until([&] { return program.overlay_windows().size() == 2; }, 30000));

    // Each panel sits in the bottom-right corner of its own display's work area: the monitor the
    // tray stands on less the tray's strip (which the window manager's desktop-wide work area
    // leaves out), and the other monitor whole.
    QRect work;
    QRect tray;
    QVERIFY(wait_until(
        [&] {
            work = x11_work_area();
            for (const quint64 window : x11_windows(0, "_NET_CLIENT_LIST")) {
                if (!program.overlay_windows().contains(window))
                    tray = x11_geometry(window);
            }
            return work.isValid() && work.height() < LEFT.height() && tray.isValid();
        },
        20000));
    const auto work_area_of
        = [&](const QRect& monitor) { return monitor.contains(tray.center()) ? monitor & work : monitor; };
    for (const QRect& corner_of : {work_area_of(LEFT), work_area_of(RIGHT)}) {
        QList<QRect> panels;
        const bool placed = wait_until(
            [&] {
                panels.clear();
                for (const quint64 window : program.overlay_windows())
                    panels.append(x11_geometry(window));
                for (const QRect& panel : std::as_const(panels)) {
                    if (panel.right() == corner_of.right() - 20 && panel.bottom() == corner_of.bottom() - 20)
                        return true;
                }
                return false;
            },
            20000);
        QStringList seen;
        for (const QRect& panel : std::as_const(panels))
            seen.append(QString("%1,%2 %3x%4").arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height()));
        QVERIFY2(placed,
                 qPrintable(QString("no panel in the corner of %1,%2 %3x%4; panels at %5")
                                .arg(corner_of.x())
                                .arg(corner_of.y())
                                .arg(corner_of.width())
                                .arg(corner_of.height())
                                .arg(seen.join(QStringLiteral("; ")))));
    }

    AccessibilityTree tree;
    QVERIFY(tree.connected());
    QVERIFY(wait_until([&] { return overlay_texts(tree, program).size() == 2; }, 30000));
    for (const QString& text : overlay_texts(tree, program))
        QVERIFY2(text.startsWith(QStringLiteral("日本\n")), qPrintable(text));

    QCOMPARE(program.terminate(), 0);
}

QTEST_MAIN(TestTwoDisplays)
#include "tst_e2e_two_displays.moc"
