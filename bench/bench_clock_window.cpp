// Times a window's one-second tick, with and without a change of text. Runs on the offscreen
// platform unless QT_QPA_PLATFORM names another. Run with -perf -perfcounter instructions for
// counts that do not drift, and with TZ set (TZ=UTC, as the tests run): without it Qt reads
// the local zone from the system on every tick, some 10,000 instructions more.

#include "overlay/clock_window.h"
#include "support/fake_clock_host.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

using nlohmann::ordered_json;

class BenchClockWindow : public QObject
{
    Q_OBJECT

private slots:
    void update_time_unchanged();
    void update_time_changed();
};

// The one-second path of a window whose text did not change: compose and compare only.
void BenchClockWindow::update_time_unchanged()
{
    FakeClockHost host;
    host.settings["monitors"]["0"] = ordered_json{{"show_seconds", false}};
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    QBENCHMARK
    {
        window.update_time();
    }
}

// A tick that changes the text: label, layout, resize, move and a scheduled repaint.
void BenchClockWindow::update_time_changed()
{
    FakeClockHost host;
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    ordered_json& label = host.settings["monitors"]["0"]["clocks"][0]["label"];
    int tick = 0;
    QBENCHMARK
    {
        label = (++tick % 2) ? "東京" : "大阪";
        window.update_time();
    }
    QVERIFY(window.text_label()->text().contains(tick % 2 ? "東京" : "大阪"));
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchClockWindow bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_clock_window.moc"
