#include "overlay/clock_window.h"
#include "support/click_target.h"
#include "support/fake_clock_host.h"
#include "support/x11_desktop.h"
#include "support/x11_input.h"
#include "support/x11_properties.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

using nlohmann::ordered_json;

// Clicks through the X server on an overlay that lies over another window, first on the bare
// server, then under openbox, which puts both windows in frames of its own: a frame that kept a
// full input area would take the clicks meant for the window below.
class TestClickThrough : public QObject
{
    Q_OBJECT

private slots:
    void clicks_reach_the_window_below_data();
    void clicks_reach_the_window_below();

private:
    std::unique_ptr<X11Desktop> desktop;
};

void TestClickThrough::clicks_reach_the_window_below_data()
{
    QTest::addColumn<bool>("window_manager");
    QTest::newRow("bare X server") << false;
    QTest::newRow("framed by openbox") << true;
}

void TestClickThrough::clicks_reach_the_window_below()
{
    QFETCH(bool, window_manager);
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    if (window_manager && !desktop) {
        desktop = std::make_unique<X11Desktop>();
        QVERIFY(desktop->start_window_manager());
    }

    ClickTarget target;
    target.setGeometry(0, 0, 600, 400);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));

    FakeClockHost host;
    host.settings["monitors"]["0"] = ordered_json{{"position", "top-left"}, {"margin_x", 50}, {"margin_y", 50}};
    ClockWindow overlay("0", QGuiApplication::primaryScreen(), host);
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));

    int expected = 0;
    const auto click_reaches_target = [&] {
        // A window manager may map the window where it likes before it takes the move.
        QTRY_COMPARE_WITH_TIMEOUT(overlay.geometry().topLeft(), QPoint(50, 50), 5000);
        const QPoint inside = overlay.geometry().center();
        QTRY_VERIFY2_WITH_TIMEOUT(target.geometry().contains(inside),
                                  qPrintable(QString("overlay centre %1,%2 outside the window %3,%4 %5x%6")
                                                 .arg(inside.x())
                                                 .arg(inside.y())
                                                 .arg(target.x())
                                                 .arg(target.y())
                                                 .arg(target.width())
                                                 .arg(target.height())),
                                  5000);
        if (window_manager) {
            // The overlay must lie above the target for the click to say anything. The native
            // window changes with some flags, so it is read each time.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QList<quint64> stacking = x11_windows(0, "_NET_CLIENT_LIST_STACKING");
                    const qsizetype below = stacking.indexOf(target.windowHandle()->winId());
                    return below >= 0 && stacking.indexOf(overlay.windowHandle()->winId()) > below;
                }(),
                5000);
        }
        QTest::qWait(200);
        QVERIFY2(x11_click_at(inside), "xdotool could not click");
        ++expected;
        QTRY_COMPARE_WITH_TIMEOUT(target.presses, expected, 3000);
    };

    click_reaches_target();

    // Changing the flags re-creates the native window; click-through must survive it.
    host.settings["stay_on_top"] = false;
    overlay.apply_style();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    click_reaches_target();

    host.settings["stay_on_top"] = true;
    overlay.apply_style();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    click_reaches_target();

    // A restyle without a flag change keeps it too.
    host.settings["monitors"]["0"]["bg_color"] = "#336699";
    overlay.apply_style();
    click_reaches_target();
}

QTEST_MAIN(TestClickThrough)
#include "tst_click_through.moc"
