// Times the composition of a display's whole rich text: the default record, and five clocks
// with countdown lines. Run with -perf -perfcounter instructions for counts that do not drift.

#include "overlay/clock_text.h"
#include "support/monitor_settings.h"

#include <QTest>

#include <chrono>

using namespace std::chrono;

// The data table carries QList<CalendarEvent> through Qt's meta-type system, and this makes the
// element type known there.
Q_DECLARE_METATYPE(CalendarEvent)

namespace {

// Wednesday 8 May 2024, 05:03:09 UTC.
const sys_seconds NOW = sys_days{2024y / May / 8} + 5h + 3min + 9s;

MonitorSettings five_clocks_with_countdown()
{
    MonitorSettings settings = defaults_with({{"enable_countdown", true}});
    // Assigning "clocks" replaces the whole default list, so exactly these five remain. They
    // differ in kind: Kolkata is a half-hour zone and New York is on daylight time at NOW.
    settings["clocks"]
        = {{{"label", "自宅"}, {"timezone", "local"}, {"offset_hours", 0}, {"show_date", true}},
           {{"label", "東京"}, {"timezone", "Asia/Tokyo"}, {"offset_hours", 0}, {"show_date", true}},
           {{"label", "NY"}, {"timezone", "America/New_York"}, {"offset_hours", 0}, {"show_date", true}},
           {{"label", "デリー"}, {"timezone", "Asia/Kolkata"}, {"offset_hours", 0}, {"show_date", false}},
           {{"label", "船"}, {"timezone", "custom"}, {"offset_hours", -3}, {"show_date", true}}};
    return settings;
}

QList<CalendarEvent> some_events()
{
    // The events are in start order and cover one that has ended, one running at NOW, two that
    // share a start, a title with markup characters, and one more than a day away.
    return {CalendarEvent{"ended", NOW - 2h, NOW - 1h},
            CalendarEvent{"朝会", NOW - 10min, NOW + 20min},
            CalendarEvent{"会議", NOW + 10min, NOW + 1h},
            CalendarEvent{"<レビュー>", NOW + 10min, NOW + 1h},
            CalendarEvent{"打合せ", NOW + 3h, NOW + 4h},
            CalendarEvent{"later", NOW + 30h, NOW + 31h}};
}

} // namespace

class BenchClockText : public QObject
{
    Q_OBJECT

private slots:
    void compose_data();
    void compose();
};

void BenchClockText::compose_data()
{
    QTest::addColumn<MonitorSettings>("settings");
    QTest::addColumn<QList<CalendarEvent>>("events");

    QTest::newRow("default record") << MonitorSettings(DEFAULT_MONITOR_SETTINGS) << QList<CalendarEvent>{};
    QTest::newRow("five clocks with countdown") << five_clocks_with_countdown() << some_events();
}

void BenchClockText::compose()
{
    QFETCH(MonitorSettings, settings);
    QFETCH(QList<CalendarEvent>, events);

    const AppSettings app = DEFAULT_SETTINGS;
    const TableZoneRules zones;
    // One untimed call comes first, because a call that fails early would still give a time, and a
    // misleadingly short one.
    const ClockTextResult sample = compose_final_html(settings, false, app, NOW, 9h, zones, events);
    QCOMPARE(sample.error, QString());
    QVERIFY(!sample.html.isEmpty());

    // Adding up the sizes uses every result, so the optimiser cannot drop the composition being
    // timed.
    qsizetype total = 0;
    QBENCHMARK
    {
        total += compose_final_html(settings, false, app, NOW, 9h, zones, events).html.size();
    }
    QVERIFY(total > 0);
}

// This main creates a QCoreApplication, so the benchmark needs no display.
QTEST_GUILESS_MAIN(BenchClockText)
#include "bench_clock_text.moc"
