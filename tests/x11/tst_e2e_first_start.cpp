#include "support/accessibility_tree.h"
#include "support/click_target.h"
#include "support/desktop_user.h"
#include "support/temp_settings_dir.h"
#include "support/user_program.h"
#include "support/x11_desktop.h"
#include "support/x11_input.h"
#include "support/x11_properties.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <nlohmann/json.hpp>

// The program as a user first meets it, without a settings file, on a desktop with a window
// manager, a compositor and a tray that keeps its strip out of the work area.
class TestFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void one_overlay_in_the_work_area_corner_and_the_file_written();
    void click_on_the_overlay_reaches_the_window_beneath();
    void second_start_ends_at_once_and_the_first_runs_on();

private:
    X11Desktop desktop;
};

void TestFirstStart::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    qInfo("program under test: %s", qPrintable(UserProgram::binary()));
    QVERIFY(desktop.start_window_manager());
    QVERIFY(desktop.start_compositor());
    QVERIFY(desktop.start_tray());
    // The tray's strip is outside the work area, so the corner is not the screen's corner.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(wait_until([&] { return x11_work_area().isValid() && x11_work_area().height() < screen.height(); }, 20000));
}

void TestFirstStart::one_overlay_in_the_work_area_corner_and_the_file_written()
{
    TempSettingsDir dir;
    QVERIFY(!QFileInfo::exists(dir.settings_file()));
    UserProgram program(dir);
    QVERIFY(program.start());

    QVERIFY(wait_until([&] { return program.overlay_windows().size() == 1; }, 30000));
    const quint64 overlay = program.overlay_windows().first();
    const QRect work = x11_work_area();
    // Bottom-right with 20 pixels to the work area's right and bottom edges; the panel sizes
    // itself to its text first, so the place is waited for.
    const bool in_corner = wait_until(
        [&] {
            const QRect placed = x11_geometry(overlay);
            return placed.x() + placed.width() == work.x() + work.width() - 20
                   && placed.y() + placed.height() == work.y() + work.height() - 20;
        },
        20000);
    const QRect placed = x11_geometry(overlay);
    QVERIFY2(in_corner,
             qPrintable(QString("panel at %1,%2 %3x%4 in the work area %5,%6 %7x%8")
                            .arg(placed.x())
                            .arg(placed.y())
                            .arg(placed.width())
                            .arg(placed.height())
                            .arg(work.x())
                            .arg(work.y())
                            .arg(work.width())
                            .arg(work.height())));
    QVERIFY2(placed.width() >= 160 && placed.height() >= 40,
             qPrintable(QString("%1x%2").arg(placed.width()).arg(placed.height())));

    // It shows the default clock: the label "日本", a date and the time with seconds.
    AccessibilityTree tree;
    QVERIFY(tree.connected());
    QString text;
    QVERIFY(wait_until([&] { return !(text = overlay_text(tree, program)).isEmpty(); }, 30000));
    QCOMPARE(overlay_texts(tree, program).size(), 1);
    QVERIFY2(text.contains(
                 QRegularExpression(QStringLiteral("^日本\\n\\d{4}/\\d\\d/\\d\\d \\(.\\)\\n\\d\\d:\\d\\d:\\d\\d$"))),
             qPrintable(text));

    // The first start wrote the defaults with a client id of its own.
    QVERIFY(wait_until([&] { return QFileInfo(dir.settings_file()).size() > 0; }, 20000));
    const nlohmann::ordered_json stored
        = nlohmann::ordered_json::parse(dir.read_settings().toStdString(), nullptr, false);
    QVERIFY(stored.is_object());
    QCOMPARE(QString::fromStdString(stored.value("monitor", "")), QString("primary"));
    QVERIFY(!stored.value("client_id", "").empty());

    QCOMPARE(program.terminate(), 0);
}

void TestFirstStart::click_on_the_overlay_reaches_the_window_beneath()
{
    TempSettingsDir dir;
    UserProgram program(dir);
    QVERIFY(program.start());
    QVERIFY(wait_until([&] { return program.overlay_windows().size() == 1; }, 30000));
    const quint64 overlay = program.overlay_windows().first();
    const QRect work = x11_work_area();
    QVERIFY(wait_until([&] { return x11_geometry(overlay).bottom() == work.bottom() - 20; }, 20000));
    const QRect panel = x11_geometry(overlay);

    // A window of another program lies under the whole panel; the panel stays above it.
    ClickTarget beneath;
    beneath.setGeometry(panel.adjusted(-40, -40, 0, 0));
    beneath.show();
    QVERIFY(QTest::qWaitForWindowExposed(&beneath));
    QVERIFY(wait_until(
        [&] {
            const QList<quint64> stacking = x11_windows(0, "_NET_CLIENT_LIST_STACKING");
            return stacking.contains(beneath.winId()) && stacking.indexOf(overlay) > stacking.indexOf(beneath.winId());
        },
        10000));
    QVERIFY(x11_is_viewable(overlay));

    QVERIFY(wait_until([&] { return beneath.geometry().contains(panel); }, 10000));

    // A single click must arrive: an overlay, or a frame around it, that took clicks would stop
    // every one.
    const auto click_reaches_beneath = [&](QPoint at) {
        const int before = beneath.presses;
        return x11_click_at(at) && QTest::qWaitFor([&] { return beneath.presses > before; }, 5000);
    };
    QVERIFY(click_reaches_beneath(panel.center()));
    QVERIFY(click_reaches_beneath(panel.topLeft() + QPoint(5, 5)));

    QCOMPARE(program.terminate(), 0);
}

void TestFirstStart::second_start_ends_at_once_and_the_first_runs_on()
{
    TempSettingsDir dir;
    UserProgram first(dir);
    QVERIFY(first.start());
    QVERIFY(wait_until([&] { return first.overlay_windows().size() == 1; }, 30000));
    QVERIFY(wait_until([&] { return QFileInfo(dir.settings_file()).size() > 0; }, 20000));
    const QByteArray settings = dir.read_settings();

    UserProgram second(dir);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(second.start());
    // A second instance that ran would never end by itself; the bound only allows for a loaded machine.
    QCOMPARE(second.wait_for_exit(20000), 0);
    qInfo("the second start ended after %lld ms", static_cast<long long>(clock.elapsed()));
    QCOMPARE(second.process().readAllStandardOutput(), QByteArray());

    QCOMPARE(first.process().state(), QProcess::Running);
    QCOMPARE(first.overlay_windows().size(), 1);
    QCOMPARE(dir.read_settings(), settings);
    QCOMPARE(first.terminate(), 0);
}

QTEST_MAIN(TestFirstStart)
#include "tst_e2e_first_start.moc"
