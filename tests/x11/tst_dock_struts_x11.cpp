#include "app/clock_manager.h"
#include "overlay/clock_window.h"
#include "settings/settings_store.h"
#include "support/temp_settings_dir.h"
#include "support/x11_desktop.h"
#include "support/x11_properties.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// A 2560×1440 monitor beside a 1024×768 one on a 3584×1440 Xvfb screen (tests/x11/CMakeLists.txt).
const QRect BIG(0, 0, 2560, 1440);
const QRect SMALL(2560, 0, 1024, 768);

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

bool set_monitor(const QString& name, const QRect& area, const QString& output)
{
    const QString geometry
        = QStringLiteral("%1/600x%2/340+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    return run("xrandr", {"--setmonitor", name, geometry, output});
}

QString id_of(const QWindow& window)
{
    return QStringLiteral("0x%1").arg(window.winId(), 0, 16);
}

// A dock as panels announce themselves: its type before it is mapped, its struts set with xprop.
std::unique_ptr<QWindow> start_dock(const QRect& geometry)
{
    auto dock = std::make_unique<QWindow>();
    dock->setFlags(Qt::FramelessWindowHint);
    dock->setGeometry(geometry);
    dock->create();
    run("xprop",
        {"-id",
         id_of(*dock),
         "-f",
         "_NET_WM_WINDOW_TYPE",
         "32a",
         "-set",
         "_NET_WM_WINDOW_TYPE",
         "_NET_WM_WINDOW_TYPE_DOCK"});
    dock->show();
    return dock;
}

bool set_strut(const QWindow& dock, const QList<int>& partial)
{
    QStringList values;
    for (const int value : partial)
        values.append(QString::number(value));
    return run("xprop",
               {"-id",
                id_of(dock),
                "-f",
                "_NET_WM_STRUT_PARTIAL",
                "32c",
                "-set",
                "_NET_WM_STRUT_PARTIAL",
                values.join(QLatin1Char(','))});
}

// left, right, top, bottom, then the stretches of each edge.
QList<int> bottom_strut(int depth, int first_x, int last_x)
{
    return {0, 0, 0, depth, 0, 0, 0, 0, 0, 0, first_x, last_x};
}

QList<int> top_strut(int depth, int first_x, int last_x)
{
    return {0, 0, depth, 0, 0, 0, 0, 0, first_x, last_x, 0, 0};
}

QPoint bottom_right(const QRect& r)
{
    return {r.x() + r.width(), r.y() + r.height()};
}

} // namespace

class TestDockStrutsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void panels_keep_clear_of_their_monitors_docks();

private:
    X11Desktop desktop;
};

void TestDockStrutsX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(set_monitor("big", BIG, "screen"));
    QVERIFY(set_monitor("small", SMALL, "none"));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 2, 20000);
    QVERIFY(desktop.start_window_manager());
}

void TestDockStrutsX11::panels_keep_clear_of_their_monitors_docks()
{
    // A task bar along the big monitor's bottom, and one along the small monitor's, whose strut
    // counts from the root window's bottom edge, 672 pixels below that monitor.
    const std::unique_ptr<QWindow> big_bar = start_dock(QRect(0, 1410, 2560, 30));
    const std::unique_ptr<QWindow> small_bar = start_dock(QRect(2560, 738, 1024, 30));
    QVERIFY(set_strut(*big_bar, bottom_strut(30, 0, 2559)));
    QVERIFY(set_strut(*small_bar, bottom_strut(702, 2560, 3583)));
    QTRY_COMPARE(x11_windows(0, "_NET_CLIENT_LIST").size(), 2);

    TempSettingsDir dir;
    dir.write_settings("{\r\n    \"monitor\": \"all\",\r\n    \"monitors\": {\"0\": {\"show_seconds\": false}, \"1\": "
                       "{\"show_seconds\": false}}\r\n}\r\n");
    ClockManager manager(get_settings_path());
    QCOMPARE(manager.overlay_windows().size(), 2);
    ClockWindow* on_big = nullptr;
    ClockWindow* on_small = nullptr;
    for (ClockWindow* window : manager.overlay_windows())
        (window->display()->geometry() == BIG ? on_big : on_small) = window;
    QVERIFY(on_big && on_small);
    QVERIFY(QTest::qWaitForWindowExposed(on_big));
    QVERIFY(QTest::qWaitForWindowExposed(on_small));

    // At start: each 20 pixels in from its own monitor's task bar.
    QTRY_COMPARE(bottom_right(x11_geometry(on_big->winId())), QPoint(2540, 1390));
    QTRY_COMPARE(bottom_right(x11_geometry(on_small->winId())), QPoint(3564, 718));

    // The small monitor's bar moves to its top: that panel goes down to the monitor's edge.
    small_bar->setGeometry(QRect(2560, 0, 1024, 30));
    QVERIFY(set_strut(*small_bar, top_strut(30, 2560, 3583)));
    QTRY_COMPARE(bottom_right(x11_geometry(on_small->winId())), QPoint(3564, 748));
    QCOMPARE(bottom_right(x11_geometry(on_big->winId())), QPoint(2540, 1390));

    // The big monitor's bar goes away: its panel goes down to the monitor's edge.
    big_bar->destroy();
    QTRY_COMPARE(bottom_right(x11_geometry(on_big->winId())), QPoint(2540, 1420));

    // A new bar at the big monitor's bottom, taller than the old one.
    const std::unique_ptr<QWindow> new_bar = start_dock(QRect(0, 1392, 2560, 48));
    QVERIFY(set_strut(*new_bar, bottom_strut(48, 0, 2559)));
    QTRY_COMPARE(bottom_right(x11_geometry(on_big->winId())), QPoint(2540, 1372));
    QCOMPARE(bottom_right(x11_geometry(on_small->winId())), QPoint(3564, 748));
}

QTEST_MAIN(TestDockStrutsX11)
#include "tst_dock_struts_x11.moc"
