#include "overlay/clock_window.h"
#include "support/click_target.h"
#include "support/fake_clock_host.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

using nlohmann::ordered_json;

namespace {

// Clicks through the X server itself, as a user's mouse would.
bool click_at(QPoint global)
{
    return QProcess::execute("xdotool",
                             {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"})
           == 0;
}

} // namespace

class TestClickThrough : public QObject
{
    Q_OBJECT

private slots:
    void clicks_reach_the_window_below();
};

void TestClickThrough::clicks_reach_the_window_below()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));

    ClickTarget target;
    target.setGeometry(0, 0, 600, 400);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));

    FakeClockHost host;
    host.settings["monitors"]["0"] = ordered_json{{"position", "top-left"}, {"margin_x", 50}, {"margin_y", 50}};
    ClockWindow overlay("0", QGuiApplication::primaryScreen(), host);
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    const QPoint inside = overlay.geometry().center();
    QVERIFY(target.geometry().contains(inside));

    int expected = 0;
    const auto click_reaches_target = [&] {
        QTest::qWait(200);
        QVERIFY2(click_at(inside), "xdotool could not click");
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
