#include "app/clock_manager.h"
#include "overlay/clock_window.h"
#include "settings/settings_store.h"
#include "support/temp_settings_dir.h"
#include "support/x11_properties.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

// The Xvfb output and the mode the server starts with (tests/x11/CMakeLists.txt).
const QString OUTPUT = QStringLiteral("screen");
const QString START_MODE = QStringLiteral("1280x1024");

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// A panel reserving space, as a desktop's task bar announces it.
bool set_work_area(const QRect& area)
{
    return run("xprop",
               {"-root",
                "-f",
                "_NET_WORKAREA",
                "32c",
                "-set",
                "_NET_WORKAREA",
                QStringLiteral("%1,%2,%3,%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())});
}

// Xvfb knows only its starting mode; a new one is added before the output can take it.
bool set_resolution(const QSize& size)
{
    const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    // Timings are not checked by Xvfb; only the visible width and height matter.
    const QStringList timings{QString::number(size.width()),
                              QString::number(size.width() + 48),
                              QString::number(size.width() + 152),
                              QString::number(size.width() + 304),
                              QString::number(size.height()),
                              QString::number(size.height() + 3),
                              QString::number(size.height() + 7),
                              QString::number(size.height() + 30)};
    run("xrandr", QStringList{"--newmode", name, "60"} + timings); // fails harmlessly once it exists
    run("xrandr", {"--addmode", OUTPUT, name});
    return run("xrandr", {"--output", OUTPUT, "--mode", name});
}

QPoint bottom_right(const QRect& r)
{
    return {r.x() + r.width(), r.y() + r.height()};
}

} // namespace

class TestDisplayAreaChanges : public QObject
{
    Q_OBJECT

private slots:
    void panel_follows_the_display_data();
    void panel_follows_the_display();
    void cleanup();
};

void TestDisplayAreaChanges::panel_follows_the_display_data()
{
    // The work area after the change (invalid: none announced) and the resolution (invalid: the
    // starting one); the panel's bottom-right corner must then be 20 pixels in from the area's.
    QTest::addColumn<QRect>("work_area");
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("task bar appears") << QRect(0, 0, 1280, 984) << QSize() << QPoint(1260, 964);
    QTest::newRow("task bar moves to the right") << QRect(0, 0, 1200, 1024) << QSize() << QPoint(1180, 1004);
    QTest::newRow("smaller resolution") << QRect() << QSize(1024, 768) << QPoint(1004, 748);
}

void TestDisplayAreaChanges::panel_follows_the_display()
{
    QFETCH(QRect, work_area);
    QFETCH(QSize, resolution);
    QFETCH(QPoint, expected);
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    // Without seconds the text, and with it the place, changes once a minute; with them every
    // tick re-placed the panel anyway and hid the fault.
    AppSettings settings = manager.live_settings();
    settings["monitors"]["0"] = {{"show_seconds", false}};
    manager.apply_preview(settings);
    QCOMPARE(manager.overlay_windows().size(), 1);
    const QPointer<ClockWindow> window = manager.overlay_windows().first();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE(bottom_right(x11_geometry(window->winId())), bottom_right(screen) - QPoint(20, 20));
    const QString text = window->text_label()->text();

    if (work_area.isValid())
        QVERIFY(set_work_area(work_area));
    if (resolution.isValid())
        QVERIFY(set_resolution(resolution));
    // Where the X server has the window, not only where Qt thinks it is.
    QTRY_COMPARE(bottom_right(x11_geometry(window->winId())), expected);
    QCOMPARE(bottom_right(window->geometry()), expected);
    QCOMPARE(manager.overlay_windows(), QList<ClockWindow*>{window.data()});
    QCOMPARE(window->text_label()->text(), text);
}

void TestDisplayAreaChanges::cleanup()
{
    run("xprop", {"-root", "-remove", "_NET_WORKAREA"});
    run("xrandr", {"--output", OUTPUT, "--mode", START_MODE});
    QTRY_COMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
}

QTEST_MAIN(TestDisplayAreaChanges)
#include "tst_display_area_changes.moc"
