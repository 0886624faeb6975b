#include "overlay/clock_window.h"
#include "support/fake_clock_host.h"
#include "support/plugged_screen.h"
#include "support/stdout_capture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

using nlohmann::ordered_json;

namespace {

// A display that comes and goes, with a work area smaller than the screen (a top panel).
QScreen* plug_screen()
{
    return ::plug_screen({2000, 0, 800, 600}, {2000, 50, 800, 550});
}

} // namespace

class TestScreenRemoval : public QObject
{
    Q_OBJECT

private slots:
    void places_in_work_area_of_its_screen();
    void removed_screen_is_never_touched();
};

void TestScreenRemoval::places_in_work_area_of_its_screen()
{
    QScreen* screen = plug_screen();
    QVERIFY(screen);
    FakeClockHost host;
    {
        ClockWindow window("1", screen, host);
        QCOMPARE(window.pos(), QPoint(2000 + 800 - window.width() - 20, 50 + 550 - window.height() - 20));

        host.settings["monitors"]["1"] = ordered_json{{"position", "top-left"}, {"margin_x", 0}, {"margin_y", 0}};
        window.apply_style();
        QCOMPARE(window.pos(), QPoint(2000, 50));
    }
    unplug_screen(screen);
}

void TestScreenRemoval::removed_screen_is_never_touched()
{
    QScreen* screen = plug_screen();
    QVERIFY(screen);
    FakeClockHost host;
    ClockWindow window("1", screen, host);
    const QPoint place = window.pos();

    unplug_screen(screen);
    QVERIFY(!window.display());

    // A new text would need placing: the update reports it and the window stays put, with one
    // line however many updates follow.
    StdoutCapture out;
    QVERIFY(out.is_active());
    host.settings["monitors"]["1"] = ordered_json{{"font_size", 60}};
    window.apply_style();
    for (int tick = 0; tick < 5; ++tick) {
        host.settings["monitors"]["1"]["font_size"] = 60 + tick;
        window.update_time();
    }
    // Qt Test writes its own warnings to the same output; only the program's lines count.
    QStringList lines = out.take_lines();
    lines.removeIf([](const QString& line) { return line.startsWith("QWARN") || line.startsWith("QDEBUG"); });
    QCOMPARE(lines, QStringList{"Clock update error: display 1 is no longer connected"});
    QCOMPARE(window.pos(), place);
}

QTEST_MAIN(TestScreenRemoval)
#include "tst_screen_removal.moc"
