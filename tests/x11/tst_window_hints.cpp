#include "overlay/clock_window.h"
#include "support/fake_clock_host.h"
#include "support/x11_desktop.h"
#include "support/x11_properties.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// First without a window manager, where the properties read back are exactly what the overlay
// asked for, then under openbox, which keeps what it supports and owns the properties from then on.
class TestWindowHints : public QObject
{
    Q_OBJECT

private slots:
    void first_map_asks_for_the_desktop_wide_states();
    void window_manager_keeps_them_across_flag_changes();
};

namespace {

quint64 native_id(const ClockWindow& overlay)
{
    // QWidget::winId() goes stale when the xcb backend replaces the native window itself.
    return overlay.windowHandle()->winId();
}

} // namespace

void TestWindowHints::first_map_asks_for_the_desktop_wide_states()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(x11_windows(0, "_NET_SUPPORTING_WM_CHECK").isEmpty());
    FakeClockHost host;
    ClockWindow overlay("0", QGuiApplication::primaryScreen(), host);
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));

    const QString states = x11_property(native_id(overlay), "_NET_WM_STATE");
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_SKIP_PAGER",
                              "_NET_WM_STATE_STICKY",
                              // Qt's own state for the flags is merged in, not replaced.
                              "_NET_WM_STATE_ABOVE"})
        QVERIFY2(states.contains(QLatin1String(state)), qPrintable(QString(state) + " missing from: " + states));
    QCOMPARE(x11_property(native_id(overlay), "_NET_WM_DESKTOP"), QString("4294967295"));
    const QString hints = x11_property(native_id(overlay), "WM_HINTS");
    QVERIFY2(hints.contains(QLatin1String("accepts input or input focus: False")), qPrintable(hints));
}

void TestWindowHints::window_manager_keeps_them_across_flag_changes()
{
    X11Desktop desktop;
    QVERIFY(desktop.start_window_manager());
    FakeClockHost host;
    ClockWindow overlay("0", QGuiApplication::primaryScreen(), host);
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));

    // Openbox has no sticky state; it shows a window on every desktop by _NET_WM_DESKTOP alone.
    const auto managed_as_asked = [&](bool on_top) {
        const quint64 id = native_id(overlay);
        QTRY_VERIFY_WITH_TIMEOUT(x11_windows(0, "_NET_CLIENT_LIST").contains(id), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(x11_property(id, "_NET_WM_DESKTOP"), QString("4294967295"), 5000);
        const QString states = x11_property(id, "_NET_WM_STATE");
        QVERIFY2(states.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(states));
        QVERIFY2(states.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")), qPrintable(states));
        QCOMPARE(states.contains(QLatin1String("_NET_WM_STATE_ABOVE")), on_top);
    };
    managed_as_asked(true);

    // Each flag change hides the window, and the window manager forgets a withdrawn window's
    // states; Qt also replaces the native window when the stays-on-top hint changes.
    for (const bool on_top : {false, true, false}) {
        host.settings["stay_on_top"] = on_top;
        overlay.apply_style();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        managed_as_asked(on_top);
    }
}

QTEST_MAIN(TestWindowHints)
#include "tst_window_hints.moc"
