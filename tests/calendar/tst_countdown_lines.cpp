/*
 * Checks which events a display's countdown shows and the HTML its lines become. Times are counted
 * from a fixed NOW, not from the system clock: event_at() places an event relative to it, and
 * line() and countdown_line() build the expected markup. Standard output is captured around each
 * rendering, because a successful one must print nothing, while unusable settings must give an
 * empty text and one error line.
 */
#include "calendar/countdown_lines.h"
#include "settings/records.h"

#include "support/json_metatype.h"
#include "support/list_fields.h"
#include "support/monitor_settings.h"
#include "support/stdout_capture.h"

#include <QtTest>

#include <chrono>

using nlohmann::ordered_json;
using namespace std::chrono;

// Lets QList<CalendarEvent> serve as a column type. It must stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(CalendarEvent)
namespace {

// Wednesday 8 May 2024, 10:00:00 UTC.
const sys_seconds NOW = sys_days{2024y / May / 8} + 10h;

// A negative from_now puts the start before NOW: with -30min and the default hour the event runs
// from 09:30 to 10:30 and is in progress.
CalendarEvent event_at(const QString& title, seconds from_now, seconds length = 1h)
{
    return CalendarEvent{title, NOW + from_now, NOW + from_now + length};
}

// The weight carries its own semicolon, and on the first line the margin is empty, which leaves
// two spaces before line-height. One arg() call fills all places in a single pass, so a "%1"
// inside the text would stay as it is.
QString line(const QString& color, bool bold, bool first, const QString& text, int size = 16)
{
    return QStringLiteral("<div style='color: %1; font-size: %2px; font-weight: %3 %4 line-height: 1.2;'>%5</div>")
        .arg(color,
             QString::number(size),
             bold ? QStringLiteral("bold;") : QStringLiteral("normal;"),
             first ? QString() : QStringLiteral("margin-top: 6px;"),
             text);
}

QString countdown_line(const QString& color, bool bold, const QString& title, const QString& left)
{
    return line(color, bold, true, QStringLiteral("次の「%1」まで あと %2").arg(title, left));
}

QStringList titles(const QList<CalendarEvent>& events)
{
    return fields_of(events, &CalendarEvent::title);
}

} // namespace

class TestCountdownLines : public QObject
{
    Q_OBJECT

private slots:
    void filter_next_events_data();
    void filter_next_events();
    void countdown_html_data();
    void countdown_html();
    void countdown_html_errors_data();
    void countdown_html_errors();
};

void TestCountdownLines::filter_next_events_data()
{
    QTest::addColumn<QList<CalendarEvent>>("events");
    QTest::addColumn<long long>("max_slots");
    QTest::addColumn<QStringList>("expected");

    const QList<CalendarEvent> three_then_one{
        event_at("a", 1h), event_at("b", 1h), event_at("c", 1h), event_at("d", 2h)};
    // Slots count distinct starts, not events: a, b and c all start at 11:00 and share the single
    // slot, and d at 12:00 would need a second.
    QTest::newRow("shared start fills one slot") << three_then_one << 1LL << QStringList{"a", "b", "c"};
    QTest::newRow("two slots") << three_then_one << 2LL << QStringList{"a", "b", "c", "d"};
    QTest::newRow("more slots than starts") << three_then_one << 10LL << QStringList{"a", "b", "c", "d"};
    QTest::newRow("zero slots") << three_then_one << 0LL << QStringList{};
    QTest::newRow("negative slots") << three_then_one << -1LL << QStringList{};
    QTest::newRow("no events") << QList<CalendarEvent>{} << 3LL << QStringList{};
    // An ended event uses up no slot, but a running one does, so the next event no longer fits.
    QTest::newRow("ended skipped, running takes the slot")
        << QList<CalendarEvent>{event_at("ended", -2h), event_at("running", -30min), event_at("next", 1h)} << 1LL
        << QStringList{"running"};
    // The event runs from 09:00 to 10:00, which is NOW; it counts as ended, so an event is kept
    // only while its end lies after NOW.
    QTest::newRow("ending exactly now is ended")
        << QList<CalendarEvent>{event_at("just ended", -1h, 1h), event_at("next", 1h)} << 1LL << QStringList{"next"};
    // Nanoseconds since 1970 overflow 64 bits in the year 2262, so an end in 9999 must be compared
    // in a coarser unit.
    QTest::newRow("far-future end") << QList<CalendarEvent>{CalendarEvent{
        "far", NOW + 1h, sys_days{9999y / December / 31}}}
                                    << 1LL << QStringList{"far"};
    // The walk stops at the first start beyond the slots, even if a later event shares an admitted start.
    QTest::newRow("walk stops at a new start")
        << QList<CalendarEvent>{event_at("a", 1h), event_at("b", 2h), event_at("c", 1h)} << 1LL << QStringList{"a"};
}

void TestCountdownLines::filter_next_events()
{
    QFETCH(QList<CalendarEvent>, events);
    QFETCH(long long, max_slots);
    QFETCH(QStringList, expected);
    QCOMPARE(titles(::filter_next_events(events, max_slots, NOW)), expected);
}

void TestCountdownLines::countdown_html_data()
{
    QTest::addColumn<MonitorSettings>("settings");
    QTest::addColumn<QList<CalendarEvent>>("events");
    QTest::addColumn<int>("now_ms_after");
    QTest::addColumn<QString>("expected");

    const MonitorSettings defaults = DEFAULT_MONITOR_SETTINGS;
    // The default alerts as the rows below show them: amber up to 3600 s, red up to 900 s and bold
    // dark red up to 10 s; grey applies when no alert covers the time left.
    const QString amber = QStringLiteral("#f59e0b");
    const QString red = QStringLiteral("#ef4444");
    const QString dark_red = QStringLiteral("#dc2626");
    const QString grey = QStringLiteral("#aaaaaa");

    QTest::newRow("ten minutes before, line spelled out")
        << defaults << QList<CalendarEvent>{event_at("会議", 10min)} << 0
        << QStringLiteral("<div style='color: #ef4444; font-size: 16px; font-weight: normal;  "
                          "line-height: 1.2;'>次の「会議」まで あと 00:10:00</div>");

    QTest::newRow("3601 s: no alert") << defaults << QList<CalendarEvent>{event_at("x", 3601s)} << 0
                                      << countdown_line(grey, false, "x", "01:00:01");
    // A threshold includes its own second, and the smallest one that covers the time left wins:
    // 901 s is covered by 3600 alone, 900 s by both, and 900 is taken.
    QTest::newRow("3600 s: hour alert") << defaults << QList<CalendarEvent>{event_at("x", 3600s)} << 0
                                        << countdown_line(amber, false, "x", "01:00:00");
    QTest::newRow("901 s: hour alert") << defaults << QList<CalendarEvent>{event_at("x", 901s)} << 0
                                       << countdown_line(amber, false, "x", "00:15:01");
    QTest::newRow("900 s") << defaults << QList<CalendarEvent>{event_at("x", 900s)} << 0
                           << countdown_line(red, false, "x", "00:15:00");
    QTest::newRow("10 s: bold") << defaults << QList<CalendarEvent>{event_at("x", 10s)} << 0
                                << countdown_line(dark_red, true, "x", "00:00:10");
    // Half a second is left, which shows as zero but is still a countdown, since the event has not
    // begun.
    QTest::newRow("under one second") << defaults << QList<CalendarEvent>{event_at("x", 1s)} << 500
                                      << countdown_line(dark_red, true, "x", "00:00:00");
    // 10.5 s are left. The alert for 10 s applies, so the fraction is dropped before the
    // thresholds are compared, not just in the text.
    QTest::newRow("fraction dropped") << defaults << QList<CalendarEvent>{event_at("x", 11s)} << 500
                                      << countdown_line(dark_red, true, "x", "00:00:10");
    QTest::newRow("25 hours") << defaults << QList<CalendarEvent>{event_at("x", 25h)} << 0
                              << countdown_line(grey, false, "x", "25:00:00");
    // Far past the range of nanosecond time points; 356349 days after 8 May 2024.
    QTest::newRow("year 3000") << defaults
                               << QList<CalendarEvent>{CalendarEvent{
                                      "x", sys_days{3000y / January / 1} + 10h, sys_days{3000y / January / 1} + 11h}}
                               << 0 << countdown_line(grey, false, "x", "8552376:00:00");
    QTest::newRow("100 hours 5 s") << defaults << QList<CalendarEvent>{event_at("x", 100h + 5s)} << 0
                                   << countdown_line(grey, false, "x", "100:00:05");

    // Five seconds would be bold dark red with the default alerts. An empty or missing list leaves
    // the default colour and weight without being an error.
    QTest::newRow("empty alert list") << defaults_with({{"countdown_alerts", ordered_json::array()}})
                                      << QList<CalendarEvent>{event_at("x", 5s)} << 0
                                      << countdown_line(grey, false, "x", "00:00:05");
    QTest::newRow("missing alerts are none")
        << defaults_without("countdown_alerts") << QList<CalendarEvent>{event_at("x", 5s)} << 0
        << countdown_line(grey, false, "x", "00:00:05");
    QTest::newRow("default colour and weight")
        << defaults_with({{"countdown_default_color", "rgb(1, 2, 3)"}, {"countdown_default_bold", true}})
        << QList<CalendarEvent>{event_at("x", 2h)} << 0 << countdown_line("rgb(1, 2, 3)", true, "x", "02:00:00");
    // The stored order does not matter: of 10, 900 and 3600 the smallest covering 600 s is 900.
    QTest::newRow("alerts stored smallest first")
        << defaults_with({{"countdown_alerts",
                           {{{"threshold_sec", 10}, {"color", "c10"}, {"bold", true}},
                            {{"threshold_sec", 900}, {"color", "c900"}, {"bold", false}},
                            {{"threshold_sec", 3600}, {"color", "c3600"}, {"bold", false}}}}})
        << QList<CalendarEvent>{event_at("x", 10min)} << 0 << countdown_line("c900", false, "x", "00:10:00");
    QTest::newRow("equal thresholds: later wins")
        << defaults_with({{"countdown_alerts",
                           {{{"threshold_sec", 600}, {"color", "first"}, {"bold", false}},
                            {{"threshold_sec", 600}, {"color", "second"}, {"bold", true}}}}})
        << QList<CalendarEvent>{event_at("x", 10min)} << 0 << countdown_line("second", true, "x", "00:10:00");
    QTest::newRow("fractional threshold")
        << defaults_with({{"countdown_alerts", {{{"threshold_sec", 600.5}, {"color", "frac"}, {"bold", 1}}}}})
        << QList<CalendarEvent>{event_at("x", 10min)} << 0 << countdown_line("frac", true, "x", "00:10:00");
    // A missing colour matters only once the alert covers the time left; 600 s is beyond 10.
    // countdown_html_errors_data() has the covering case.
    QTest::newRow("alert without colour that covers nothing")
        << defaults_with({{"countdown_alerts", {{{"threshold_sec", 10}, {"bold", true}}}}})
        << QList<CalendarEvent>{event_at("x", 10min)} << 0 << countdown_line(grey, false, "x", "00:10:00");

    // Titles are escaped, including the apostrophe, which QString::toHtmlEscaped() would leave
    // alone.
    QTest::newRow("markup in title") << defaults << QList<CalendarEvent>{event_at("<b>A&B</b> \"q\" 'a'", 2h)} << 0
                                     << countdown_line(grey,
                                                       false,
                                                       "&lt;b&gt;A&amp;B&lt;/b&gt; &quot;q&quot; &#x27;a&#x27;",
                                                       "02:00:00");
    // The title goes in before the time, so a placeholder inside the title is filled as well and
    // the time appears twice.
    QTest::newRow("countdown placeholder in title") << defaults << QList<CalendarEvent>{event_at("{countdown}", 2h)}
                                                    << 0 << countdown_line(grey, false, "02:00:00", "02:00:00");
    // Unlike a title, the template itself is not escaped, and a placeholder is filled at each
    // place it occurs.
    QTest::newRow("template is markup") << defaults_with(
        {{"countdown_fmt", "<i>{schedule}</i> {countdown} {countdown}"}})
                                        << QList<CalendarEvent>{event_at("x", 2h)} << 0
                                        << line(grey, false, true, "<i>x</i> 02:00:00 02:00:00");

    QTest::newRow("in progress") << defaults << QList<CalendarEvent>{event_at("会議", -10min)} << 0
                                 << line("#10b981", false, true, "「会議」進行中");
    // A running event has no time left, so its placeholder reads zero, not minus ten minutes.
    QTest::newRow("in progress template with countdown")
        << defaults_with(
               {{"inprogress_fmt", "{schedule} {countdown}"}, {"inprogress_color", "lime"}, {"inprogress_bold", true}})
        << QList<CalendarEvent>{event_at("会議", -10min)} << 0 << line("lime", true, true, "会議 00:00:00");
    QTest::newRow("starting now is in progress")
        << defaults << QList<CalendarEvent>{event_at("x", 0s)} << 0 << line("#10b981", false, true, "「x」進行中");
    QTest::newRow("margin on later lines")
        << defaults << QList<CalendarEvent>{event_at("a", -5min), event_at("b", 2h), event_at("c", 2h)} << 0
        << line("#10b981", false, true, "「a」進行中") + line(grey, false, false, "次の「b」まで あと 02:00:00")
               + line(grey, false, false, "次の「c」まで あと 02:00:00");
    QTest::newRow("template without placeholders")
        << defaults_with({{"countdown_fmt", "予定あり"}}) << QList<CalendarEvent>{event_at("a", 2h), event_at("b", 3h)}
        << 0 << line(grey, false, true, "予定あり") + line(grey, false, false, "予定あり");
    // The limit is on starts, so one slot still gives two lines: a and b share theirs, and c is
    // left out.
    QTest::newRow("max items limits slots")
        << defaults_with({{"countdown_max_items", 1}})
        << QList<CalendarEvent>{event_at("a", 2h), event_at("b", 2h), event_at("c", 3h)} << 0
        << countdown_line(grey, false, "a", "02:00:00") + line(grey, false, false, "次の「b」まで あと 02:00:00");
    QTest::newRow("max items as text") << defaults_with({{"countdown_max_items", " 1 "}})
                                       << QList<CalendarEvent>{event_at("a", 2h), event_at("c", 3h)} << 0
                                       << countdown_line(grey, false, "a", "02:00:00");
    QTest::newRow("max items 0") << defaults_with({{"countdown_max_items", 0}})
                                 << QList<CalendarEvent>{event_at("a", 2h)} << 0 << QString();
    QTest::newRow("only ended events") << defaults << QList<CalendarEvent>{event_at("a", -2h)} << 0 << QString();

    const QList<CalendarEvent> one{event_at("x", 2h)};
    QTest::newRow("font size 20") << defaults_with({{"countdown_font_size", 20}}) << one << 0
                                  << line(grey, false, true, "次の「x」まで あと 02:00:00", 20);
    // Font sizes are cut, not rounded, so 18.9 gives 18, and text holding a number is read. Zero,
    // negative and unreadable values fall back to 16 without an error line.
    QTest::newRow("font size fraction") << defaults_with({{"countdown_font_size", 18.9}}) << one << 0
                                        << line(grey, false, true, "次の「x」まで あと 02:00:00", 18);
    QTest::newRow("font size text") << defaults_with({{"countdown_font_size", "22"}}) << one << 0
                                    << line(grey, false, true, "次の「x」まで あと 02:00:00", 22);
    QTest::newRow("font size 0") << defaults_with({{"countdown_font_size", 0}}) << one << 0
                                 << line(grey, false, true, "次の「x」まで あと 02:00:00");
    QTest::newRow("font size negative") << defaults_with({{"countdown_font_size", -4}}) << one << 0
                                        << line(grey, false, true, "次の「x」まで あと 02:00:00");
    QTest::newRow("font size unreadable") << defaults_with({{"countdown_font_size", "big"}}) << one << 0
                                          << line(grey, false, true, "次の「x」まで あと 02:00:00");
}

void TestCountdownLines::countdown_html()
{
    QFETCH(MonitorSettings, settings);
    QFETCH(QList<CalendarEvent>, events);
    QFETCH(int, now_ms_after);
    QFETCH(QString, expected);

    StdoutCapture capture;
    const QString html = ::countdown_html(settings, events, NOW + milliseconds{now_ms_after});
    // Taken before the comparisons, so that it holds just what the call printed and no output of a
    // failing check.
    const QByteArray printed = capture.take();
    QCOMPARE(html, expected);
    QCOMPARE(printed, QByteArray());
}

void TestCountdownLines::countdown_html_errors_data()
{
    QTest::addColumn<MonitorSettings>("settings");
    // In nlohmann's brace notation a list of key-value pairs becomes a record, so three opening
    // braces make a list of one record and two make the record itself, as the row "alerts not a
    // list" needs.
    const auto alerts = [](const ordered_json& list) { return defaults_with({{"countdown_alerts", list}}); };

    QTest::newRow("covering alert without colour") << alerts({{{"threshold_sec", 900}, {"bold", false}}});
    QTest::newRow("covering alert without bold") << alerts({{{"threshold_sec", 900}, {"color", "#123456"}}});
    QTest::newRow("alert without threshold") << alerts({{{"color", "#123456"}, {"bold", false}}});
    // Thresholds must be numbers: neither text nor a flag is converted, although max items and
    // font size do accept text.
    QTest::newRow("threshold as text") << alerts({{{"threshold_sec", "900"}, {"color", "#123456"}, {"bold", false}}});
    QTest::newRow("threshold as flag") << alerts({{{"threshold_sec", true}, {"color", "#123456"}, {"bold", false}}});
    QTest::newRow("alert not a record") << alerts({900});
    QTest::newRow("alerts not a list") << alerts({{"threshold_sec", 900}});
    // A null list is an error, while a missing one just means no alerts.
    QTest::newRow("alerts null") << alerts(nullptr);
    // Unlike an unreadable font size, an unreadable slot limit has no fallback and the whole
    // rendering fails.
    QTest::newRow("max items unreadable") << defaults_with({{"countdown_max_items", "three"}});
    QTest::newRow("max items null") << defaults_with({{"countdown_max_items", nullptr}});
    QTest::newRow("settings not a record") << MonitorSettings("oops");
}

void TestCountdownLines::countdown_html_errors()
{
    QFETCH(MonitorSettings, settings);

    StdoutCapture capture;
    const QString html = ::countdown_html(settings, {event_at("x", 10min)}, NOW);
    const QByteArray printed = capture.take();
    QCOMPARE(html, QString());
    QVERIFY2(printed.startsWith("Countdown HTML rendering error: "), printed.constData());
    QVERIFY2(printed.endsWith('\n') && printed.count('\n') == 1, printed.constData());
    // sizeof counts the closing null character, so it is the prefix's 32 characters plus one, just
    // as long as the prefix and a newline. Being larger takes at least one character of reason.
    QVERIFY(printed.size() > qsizetype(sizeof "Countdown HTML rendering error: "));
}

QTEST_GUILESS_MAIN(TestCountdownLines)
#include "tst_countdown_lines.moc"
