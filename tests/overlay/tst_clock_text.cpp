/*
 * Pins the markup that compose_final_html builds from clock settings, a moment, a local offset,
 * zone rules and calendar events. The data slots list settings with the exact text they must give,
 * and small builders derive those settings from the defaults by changing a few keys. The clock
 * rows compare what stands inside the styled block, while the whole-text rows also cover the
 * style, hover opacity and countdown. Zone times are checked both with the system's rules and with
 * the table's fixed offsets. Settings of a wrong kind must give an error and no text.
 */
#include "overlay/clock_text.h"
#include "overlay/zone_table.h"
#include "settings/records.h"

#include "support/app_settings.h"
#include "support/json_metatype.h"
#include "support/monitor_settings.h"

#include <QtTest>

#include <chrono>
#include <cmath>
#include <cstdlib>

using nlohmann::ordered_json;
using namespace std::chrono;

// The macro has to stand at global scope, so it comes before the unnamed namespace. It lets
// calendar events take part in the test data columns.
Q_DECLARE_METATYPE(CalendarEvent)
namespace {

using TimePoint = system_clock::time_point;

// Wednesday 8 May 2024, 05:03:09 UTC: 14:03:09 in Tokyo.
const sys_seconds NOW = sys_days{2024y / May / 8} + 5h + 3min + 9s;

// Only the opening tag: tests append the expected rows and the closing tag themselves. It holds
// the default style, so it fits just those settings that leave colour, size and weight alone and
// are composed without hovering.
const QString WHITE_BLOCK = QStringLiteral(
    "<div style='color:rgba(255, 255, 255, 1.0); font-size:24px; font-weight: bold; line-height: 1.2;'>");

// The default record's whole text at NOW on a machine nine hours ahead of UTC.
const QString DEFAULT_TEXT = QStringLiteral("<div style='color:rgba(255, 255, 255, 1.0); font-size:24px; font-weight: "
                                            "bold; line-height: 1.2;'>日本<br>2024/05/08 (水)<br>14:03:09</div>");

// Fits an event that starts ten minutes after NOW. The two spaces before line-height belong to the
// expected text, since the comparison is by exact string.
const QString MEETING_LINE = QStringLiteral("<div style='color: #ef4444; font-size: 16px; font-weight: normal;  "
                                            "line-height: 1.2;'>次の「会議」まで あと 00:10:00</div>");

// One clock without label or date, so the row shows only the time of its zone.
MonitorSettings time_only(const ordered_json& clock_keys, const ordered_json& display_keys = ordered_json::object())
{
    // The clock has no timezone key of its own, so an empty clock_keys tests a missing zone. The
    // keys are copied in afterwards and may therefore also replace the label or show_date set
    // here.
    ordered_json clock{{"label", ""}, {"show_date", false}};
    for (const auto& [key, value] : clock_keys.items())
        clock[key] = value;
    MonitorSettings settings = defaults_with(display_keys);
    // The explicit array call makes a list of one clock. A bare pair of braces around a single
    // JSON value can be taken as a copy of that value instead.
    settings["clocks"] = ordered_json::array({clock});
    return settings;
}

// The UTC clock comes first and the Tokyo clock second, so at NOW the rows read 05:03:09 and
// 14:03:09 with the separator between them.
MonitorSettings two_bare_clocks(const ordered_json& separator)
{
    MonitorSettings settings = defaults_with({{"separator", separator}});
    settings["clocks"] = {{{"label", ""}, {"timezone", "UTC"}, {"show_date", false}},
                          {{"label", ""}, {"timezone", "Asia/Tokyo"}, {"show_date", false}}};
    return settings;
}

// The clock is in UTC and shows its date, which makes the result independent of the local offset.
// The label is taken as JSON and the display keys go to the top level of the settings, not into
// the clock.
MonitorSettings labelled(const ordered_json& label, const ordered_json& display_keys = ordered_json::object())
{
    MonitorSettings settings = defaults_with(display_keys);
    settings["clocks"] = {{{"label", label}, {"timezone", "UTC"}, {"show_date", true}}};
    return settings;
}

// A Tokyo clock and a dateless UTC-5 clock, in 12-hour time without seconds, time before date,
// on one line with an English weekday.
MonitorSettings twelve_hour_one_line()
{
    MonitorSettings settings = defaults_with({{"use_24hour", false},
                                              {"show_seconds", false},
                                              {"line_break", false},
                                              {"swap_date_time", true},
                                              {"day_format", "en_short"},
                                              {"separator", "------"}});
    // At NOW the first clock reads 14:03, written PM 02:03. The second is five hours behind UTC at
    // 00:03, which the 12-hour form writes as AM 12:03.
    settings["clocks"] = {{{"label", "Tokyo"}, {"timezone", "Asia/Tokyo"}, {"offset_hours", 0}, {"show_date", true}},
                          {{"label", ""}, {"timezone", "custom"}, {"offset_hours", -5}, {"show_date", false}}};
    return settings;
}

TimePoint utc(year_month_day day, seconds time_of_day)
{
    return sys_days{day} + time_of_day;
}

// The system's rules for the table's zones, read once for the whole run.
const TableZoneRules& system_zones()
{
    // Built on the first call and kept until the program ends, so the many rows that need the
    // rules don't read them from the system again.
    static const TableZoneRules rules;
    return rules;
}

// The defaults put local time at UTC, so a local clock at NOW shows 05:03:09 unless a test passes
// another offset. Note that hovering comes after the offset here but second in compose_final_html,
// and that the system's zone rules are always used.
ClockTextResult compose(const MonitorSettings& settings,
                        TimePoint now = NOW,
                        seconds local_offset = 0s,
                        bool hovering = false,
                        const AppSettings& app = DEFAULT_SETTINGS,
                        const QList<CalendarEvent>& events = {})
{
    return compose_final_html(settings, hovering, app, now, local_offset, system_zones(), events);
}

} // namespace

// Qt Test finds the slots by name: a slot ending in _data fills the table for the slot without
// that ending, which then runs once for each row. The two names must stay in step when one is
// changed.
class TestClockText : public QObject
{
    Q_OBJECT

private slots:
    void zone_table();
    void table_zones_keep_the_zone_time_data();
    void table_zones_keep_the_zone_time();

    void clock_text_data();
    void clock_text();
    void weekday_names_data();
    void weekday_names();
    void whole_text_data();
    void whole_text();
    void alpha_is_shortest_round_trip();
    void wrong_kinds_are_errors_data();
    void wrong_kinds_are_errors();
};

void TestClockText::zone_table()
{
    // The first two rows are choices rather than zones: local time and a custom offset. They have
    // no entry in TZ_OFFSETS, which is why row 2 of TIMEZONES pairs with entry 0 of the offsets in
    // the loop below.
    QCOMPARE(TIMEZONES.front().zone_id, "local");
    QCOMPARE(TIMEZONES[1].zone_id, "custom");
    QCOMPARE(TIMEZONES.back().label, "協定世界時 (UTC+0)");
    // Every row but the first two has its fixed offset, in table order.
    for (std::size_t row = 2; row < TIMEZONES.size(); ++row)
        QCOMPARE(TZ_OFFSETS[row - 2].zone_id, TIMEZONES[row].zone_id);
    // The system knows every zone of the table here; the fixed offsets stand in where it does not.
    for (std::size_t row = 0; row < TZ_OFFSETS.size(); ++row)
        QVERIFY2(system_zones().of_row(row).isValid(), TZ_OFFSETS[row].zone_id.data());
    // With these rules the fixed offsets must answer, in seconds and with half hours kept: Kolkata
    // gives 5 * 3600 + 30 * 60 = 19800 and Sao Paulo -10800.
    const TableZoneRules unknown = TableZoneRules::unknown_to_system();
    QCOMPARE(zone_offset_seconds("Asia/Kolkata", NOW, unknown), std::optional<long long>(5 * 3600 + 30 * 60));
    QCOMPARE(zone_offset_seconds("America/Sao_Paulo", NOW, unknown), std::optional<long long>(-3 * 3600));
    // Both kinds of rules must give no offset for the two special ids, which leaves their meaning
    // to the caller. Ids are matched with their case, so "asia/tokyo" is not found either.
    for (const TableZoneRules* rules : {&unknown, &system_zones()}) {
        QCOMPARE(zone_offset_seconds("local", NOW, *rules), std::nullopt);
        QCOMPARE(zone_offset_seconds("custom", NOW, *rules), std::nullopt);
        QCOMPARE(zone_offset_seconds("asia/tokyo", NOW, *rules), std::nullopt);
    }
}

void TestClockText::table_zones_keep_the_zone_time_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<TimePoint>("now");
    QTest::addColumn<bool>("system_knows_zones");
    QTest::addColumn<QString>("expected");

    // Both moments are at noon UTC, so the expected times show the offset directly: London reads
    // 12:00:00 in January and 13:00:00 in July, one hour of summer time.
    struct Row
    {
        const char* zone;
        const char* january; // at 12:00:00 UTC on 15 January 2024
        const char* july; // and on 15 July 2024
    };
    // The list mixes zones with summer time in the north, zones with it in the south, such as
    // Sydney at 23:00:00 in January and 22:00:00 in July, and zones without it, such as Tokyo. A
    // rule applied with the wrong sign or in the wrong half of the year shows up.
    const Row rows[] = {
        {"Europe/London", "12:00:00", "13:00:00"},
        {"Europe/Paris", "13:00:00", "14:00:00"},
        {"Europe/Berlin", "13:00:00", "14:00:00"},
        {"Europe/Rome", "13:00:00", "14:00:00"},
        {"America/New_York", "07:00:00", "08:00:00"},
        {"America/Chicago", "06:00:00", "07:00:00"},
        {"America/Denver", "05:00:00", "06:00:00"},
        {"America/Los_Angeles", "04:00:00", "05:00:00"},
        {"America/Anchorage", "03:00:00", "04:00:00"},
        {"America/Vancouver", "04:00:00", "05:00:00"},
        {"America/Toronto", "07:00:00", "08:00:00"},
        {"Australia/Sydney", "23:00:00", "22:00:00"},
        {"Pacific/Auckland", "01:00:00", "00:00:00"},
        {"Africa/Cairo", "14:00:00", "15:00:00"},
        {"Asia/Tokyo", "21:00:00", "21:00:00"},
        {"Asia/Kolkata", "17:30:00", "17:30:00"},
        {"America/Sao_Paulo", "09:00:00", "09:00:00"},
        {"UTC", "12:00:00", "12:00:00"},
    };
    const TimePoint january = utc(2024y / January / 15, 12h);
    const TimePoint july = utc(2024y / July / 15, 12h);
    // The zone and the month make up the row name, so a failure tells which zone and which half of
    // the year went wrong.
    for (const Row& row : rows) {
        QTest::addRow("%s January", row.zone) << QString(row.zone) << january << true << QString(row.january);
        QTest::addRow("%s July", row.zone) << QString(row.zone) << july << true << QString(row.july);
    }
    // London moves to BST at 01:00 UTC on 31 March 2024 and back at 01:00 UTC on 27 October.
    QTest::newRow("London before spring change")
        << "Europe/London" << utc(2024y / March / 31, 59min + 59s) << true << "00:59:59";
    // One second after the row above, the clock jumps from 00:59:59 to 02:00:00. The pair pins the
    // change to the exact second.
    QTest::newRow("London at spring change") << "Europe/London" << utc(2024y / March / 31, 1h) << true << "02:00:00";
    QTest::newRow("London before autumn change")
        << "Europe/London" << utc(2024y / October / 27, 59min + 59s) << true << "01:59:59";
    // Here the clock goes back: 01:59:59 is followed by 01:00:00, because the offset drops from
    // one hour to zero at this second.
    QTest::newRow("London at autumn change") << "Europe/London" << utc(2024y / October / 27, 1h) << true << "01:00:00";
    // A system without the zones falls back to the table's offsets, daylight-saving time or not.
    QTest::newRow("London unknown to the system") << "Europe/London" << july << false << "12:00:00";
    // The fixed offset of minus five hours turns noon into 07:00:00, while the July row with the
    // system's rules expects 08:00:00.
    QTest::newRow("New York unknown to the system") << "America/New_York" << july << false << "07:00:00";
    QTest::newRow("Kolkata unknown to the system") << "Asia/Kolkata" << july << false << "17:30:00";
}

void TestClockText::table_zones_keep_the_zone_time()
{
    QFETCH(QString, zone);
    QFETCH(TimePoint, now);
    QFETCH(bool, system_knows_zones);
    QFETCH(QString, expected);

    // Egypt's summer time came back in 2023; zone data from before (wine 8's registry ends with
    // 2015) has none in July 2024, and the system's rules are what the clock follows.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(duration_cast<seconds>(now.time_since_epoch()).count());
    // Only the July row that relies on the system is skipped; the January row for Cairo still
    // runs. The date is read in the machine's own zone, which is harmless here because the middle
    // of a month stays in that month at any offset.
    if (zone == u"Africa/Cairo" && system_knows_zones && at.date().month() == 7
        && !QTimeZone("Africa/Cairo").isDaylightTime(at))
        QSKIP("this system's zone data has no summer time for Egypt after 2015");
    // The fallback offset given below is 3 hours 17 minutes, so a clock that wrongly used local
    // time would read 15:17:00 at noon UTC, a time none of the rows expects.
    const TableZoneRules unknown = TableZoneRules::unknown_to_system();
    // A local offset that matches none of the zones, so a clock that fell back to it shows.
    const ClockTextResult result = compose_final_html(time_only({{"timezone", zone.toStdString()}}),
                                                      false,
                                                      DEFAULT_SETTINGS,
                                                      now,
                                                      3h + 17min,
                                                      system_knows_zones ? system_zones() : unknown,
                                                      {});
    // The error is compared first, so a failed composition reports its own message instead of a
    // difference against empty text.
    QCOMPARE(result.error, QString());
    QCOMPARE(result.html, WHITE_BLOCK + expected + QStringLiteral("</div>"));
}

// The text inside the clock block; the block itself is pinned by the whole-text rows.
void TestClockText::clock_text_data()
{
    QTest::addColumn<MonitorSettings>("settings");
    QTest::addColumn<TimePoint>("now");
    QTest::addColumn<int>("local_offset");
    QTest::addColumn<QString>("expected");

    // NOW counts whole seconds and is of another type than TimePoint. The copy converts it,
    // because a value streamed into a row must have exactly the type its column was declared with.
    const TimePoint now = NOW;
    const MonitorSettings defaults = DEFAULT_MONITOR_SETTINGS;
    // Both sets name show_seconds outright, so the 12-hour rows don't depend on the default for
    // seconds.
    const ordered_json twelve_hour{{"use_24hour", false}, {"show_seconds", false}};
    const ordered_json twelve_hour_seconds{{"use_24hour", false}, {"show_seconds", true}};

    QTest::newRow("default clock, local UTC") << defaults << now << 0 << "日本<br>2024/05/08 (水)<br>05:03:09";
    QTest::newRow("default clock, local +9") << defaults << now << 9 * 3600 << "日本<br>2024/05/08 (水)<br>14:03:09";
    // A missing, an empty and a null clock list are not errors: all three give the text of the
    // default clock. A list of another kind, such as plain text, is an error instead.
    QTest::newRow("clocks missing") << defaults_without("clocks") << now << 0 << "日本<br>2024/05/08 (水)<br>05:03:09";
    QTest::newRow("clocks empty") << defaults_with({{"clocks", ordered_json::array()}}) << now << 0
                                  << "日本<br>2024/05/08 (水)<br>05:03:09";
    QTest::newRow("clocks null") << defaults_with({{"clocks", nullptr}}) << now << 0
                                 << "日本<br>2024/05/08 (水)<br>05:03:09";

    // Hour 0 is written as 12 with AM, so 00:30 becomes AM 12:30. A plain remainder by 12 would
    // give 00:30.
    QTest::newRow("12h midnight") << time_only({{"timezone", "UTC"}}, twelve_hour) << utc(2024y / May / 8, 30min) << 0
                                  << "AM 12:30";
    QTest::newRow("12h midnight, seconds")
        << time_only({{"timezone", "UTC"}}, twelve_hour_seconds) << utc(2024y / May / 8, 30min) << 0 << "AM 12:30:00";
    // Noon is the other edge: 12:05 stays 12 and changes to PM, while 11:59 in the next row is
    // still AM.
    QTest::newRow("12h noon") << time_only({{"timezone", "UTC"}}, twelve_hour) << utc(2024y / May / 8, 12h + 5min) << 0
                              << "PM 12:05";
    QTest::newRow("12h before noon") << time_only({{"timezone", "UTC"}}, twelve_hour)
                                     << utc(2024y / May / 8, 11h + 59min) << 0 << "AM 11:59";
    QTest::newRow("12h evening") << time_only({{"timezone", "UTC"}}, twelve_hour_seconds)
                                 << utc(2024y / May / 8, 23h + 59min + 59s) << 0 << "PM 11:59:59";
    QTest::newRow("24h without seconds") << time_only({{"timezone", "UTC"}}, {{"show_seconds", false}}) << now << 0
                                         << "05:03";
    QTest::newRow("12h from local time") << time_only({{"timezone", "local"}}, twelve_hour) << now << 9 * 3600
                                         << "PM 02:03";

    QTest::newRow("custom ignores table")
        << time_only({{"timezone", "custom"}, {"offset_hours", 3}}) << now << 0 << "08:03:09";
    // The offset counts from UTC, not from local time: 05:03:09 less five hours is 00:03:09,
    // although the machine is nine hours ahead.
    QTest::newRow("custom ignores local offset")
        << time_only({{"timezone", "custom"}, {"offset_hours", -5}}) << now << 9 * 3600 << "00:03:09";
    // Fractions of an hour count: -3.5 hours are -12600 seconds, which takes 05:03:09 back to
    // 01:33:09.
    QTest::newRow("custom fractional hours")
        << time_only({{"timezone", "custom"}, {"offset_hours", -3.5}}) << now << 0 << "01:33:09";
    // A missing offset counts as zero. The local offset of 3600 seconds would show as 06:03:09 if
    // it were used in its place.
    QTest::newRow("custom without offset") << time_only({{"timezone", "custom"}}) << now << 3600 << "05:03:09";
    QTest::newRow("table ignores offset_hours")
        << time_only({{"timezone", "Asia/Tokyo"}, {"offset_hours", 3}}) << now << 0 << "14:03:09";
    // The offset is read only for a custom zone. The same kind of value makes the whole
    // composition fail once the zone is custom, as the error rows show.
    QTest::newRow("table ignores unreadable offset_hours")
        << time_only({{"timezone", "Asia/Tokyo"}, {"offset_hours", "x"}}) << now << 0 << "14:03:09";
    QTest::newRow("Kolkata +5:30") << time_only({{"timezone", "Asia/Kolkata"}}) << now << 0 << "10:33:09";
    // An empty or missing id means local time, here two hours ahead at 07:03:09. An id that is
    // present but matches nothing, or isn't text, means UTC and ignores the local offset.
    QTest::newRow("empty id is local") << time_only({{"timezone", ""}}) << now << 2 * 3600 << "07:03:09";
    QTest::newRow("missing id is local") << time_only({}) << now << -4 * 3600 << "01:03:09";
    QTest::newRow("unknown id is UTC") << time_only({{"timezone", "Mars/Olympus"}}) << now << 2 * 3600 << "05:03:09";
    QTest::newRow("non-text id is UTC") << time_only({{"timezone", 9}}) << now << 2 * 3600 << "05:03:09";

    MonitorSettings auckland = labelled("", {{"day_format", "en_short"}});
    // Replaces the UTC zone that labelled() sets. Auckland is twelve hours ahead in May, so 13:00
    // on Wednesday the 8th is 01:00:00 on Thursday the 9th, and both date and weekday must move
    // along.
    auckland["clocks"][0]["timezone"] = "Pacific/Auckland";
    QTest::newRow("date follows the zone, forward")
        << auckland << utc(2024y / May / 8, 13h) << 0 << "2024/05/09 (Thu)<br>01:00:00";
    MonitorSettings honolulu = labelled("", {{"day_format", "en_short"}});
    // Ten hours behind UTC, 05:03:09 becomes 19:03:09 on the day before, so the date has to go
    // back to Tuesday the 7th.
    honolulu["clocks"][0]["timezone"] = "Pacific/Honolulu";
    QTest::newRow("date follows the zone, back") << honolulu << now << 0 << "2024/05/07 (Tue)<br>19:03:09";
    // One hour of local offset carries 23:00 on 31 December over day, month and year at once.
    QTest::newRow("date follows local offset")
        << defaults << utc(2024y / December / 31, 23h) << 3600 << "日本<br>2025/01/01 (水)<br>00:00:00";

    QTest::newRow("date kanji") << defaults_with({{"date_format", "YYYY年MM月DD日"}}) << now << 0
                                << "日本<br>2024年05月08日 (水)<br>05:03:09";
    QTest::newRow("date month first") << defaults_with({{"date_format", "MM/DD/YYYY"}}) << now << 0
                                      << "日本<br>05/08/2024 (水)<br>05:03:09";
    QTest::newRow("date day first") << defaults_with({{"date_format", "DD/MM/YYYY"}}) << now << 0
                                    << "日本<br>08/05/2024 (水)<br>05:03:09";
    // A pattern that isn't known is not an error and is not interpreted: it gives the day-first
    // form, the same text as the row above.
    QTest::newRow("date unknown pattern")
        << defaults_with({{"date_format", "%Y"}}) << now << 0 << "日本<br>08/05/2024 (水)<br>05:03:09";
    // 2 January 999 lies 374500 days before 8 May 2024.
    MonitorSettings long_ago = labelled("");
    long_ago["clocks"][0]["timezone"] = "custom";
    // A whole number of days leaves the time at midnight, and 374500 days are exactly 53500 weeks,
    // so the weekday stays Wednesday. The year must be padded to four digits: 0999.
    long_ago["clocks"][0]["offset_hours"] = -374500 * 24;
    QTest::newRow("year below 1000") << long_ago << utc(2024y / May / 8, 0s) << 0 << "0999/01/02 (水)<br>00:00:00";

    QTest::newRow("weekday ja_long") << defaults_with({{"day_format", "ja_long"}}) << now << 0
                                     << "日本<br>2024/05/08 (水曜日)<br>05:03:09";
    QTest::newRow("weekday en_short") << defaults_with({{"day_format", "en_short"}}) << now << 0
                                      << "日本<br>2024/05/08 (Wed)<br>05:03:09";
    QTest::newRow("weekday en_long") << defaults_with({{"day_format", "en_long"}}) << now << 0
                                     << "日本<br>2024/05/08 (Wednesday)<br>05:03:09";
    QTest::newRow("weekday none") << defaults_with({{"day_format", "none"}}) << now << 0
                                  << "日本<br>2024/05/08<br>05:03:09";
    // Names are matched with their case, so "JA_SHORT" is unknown. An unknown name acts like
    // "none": the brackets and the space before them go together with the weekday.
    QTest::newRow("weekday unknown") << defaults_with({{"day_format", "JA_SHORT"}}) << now << 0
                                     << "日本<br>2024/05/08<br>05:03:09";

    MonitorSettings no_date = defaults_with({{"swap_date_time", true}});
    // Without a date the swap has nothing to exchange, so the row must not gain an empty line or a
    // stray break.
    no_date["clocks"][0]["show_date"] = false;
    QTest::newRow("show_date false, nothing to swap") << no_date << now << 0 << "日本<br>05:03:09";
    // Only date and time change places; the label stays in front of both.
    QTest::newRow("swap date and time") << defaults_with({{"swap_date_time", true}}) << now << 0
                                        << "日本<br>05:03:09<br>2024/05/08 (水)";
    // On one line the label is set off by two no-break spaces, but date and time by one.
    QTest::newRow("no line breaks") << defaults_with({{"line_break", false}}) << now << 0
                                    << "日本&nbsp;&nbsp;2024/05/08 (水)&nbsp;05:03:09";

    QTest::newRow("empty label") << labelled("") << now << 0 << "2024/05/08 (水)<br>05:03:09";
    // A label of nothing but spaces counts as empty once trimmed, so neither a blank line nor, in
    // the next row, leading no-break spaces remain.
    QTest::newRow("spaces-only label") << labelled("   ") << now << 0 << "2024/05/08 (水)<br>05:03:09";
    QTest::newRow("spaces-only label, no breaks")
        << labelled("  ", {{"line_break", false}}) << now << 0 << "2024/05/08 (水)&nbsp;05:03:09";
    // Trimming takes the wide spaces at both ends and leaves the ordinary space inside the name
    // alone.
    QTest::newRow("ideographic spaces trimmed")
        << labelled("\u3000東京 本社\u3000") << now << 0 << "東京 本社<br>2024/05/08 (水)<br>05:03:09";
    QTest::newRow("tab and no-break space trimmed")
        << labelled("\t\u00a0NY\n") << now << 0 << "NY<br>2024/05/08 (水)<br>05:03:09";
    // The label is user text inside markup, so the five characters with a meaning there are
    // escaped. Otherwise the label would turn part of the row bold instead of showing its tags.
    QTest::newRow("markup in label") << labelled("<b>A&B</b> \"q\" 'a'") << now << 0
                                     << "&lt;b&gt;A&amp;B&lt;/b&gt; &quot;q&quot; &#x27;a&#x27;<br>2024/05/08 (水)<br>"
                                        "05:03:09";

    QTest::newRow("separator") << two_bare_clocks("------") << now << 0 << "05:03:09<br>------<br>14:03:09";
    // The separator is escaped like the label: an <hr> typed there shows as text and does not draw
    // a rule.
    QTest::newRow("separator markup") << two_bare_clocks("<hr>&\"'") << now << 0
                                      << "05:03:09<br>&lt;hr&gt;&amp;&quot;&#x27;<br>14:03:09";
    // Unlike a label, the separator is not trimmed: three spaces still take a line of their own.
    // Only the empty text in the next row removes that line.
    QTest::newRow("separator of spaces") << two_bare_clocks("   ") << now << 0 << "05:03:09<br>   <br>14:03:09";
    QTest::newRow("empty separator") << two_bare_clocks("") << now << 0 << "05:03:09<br>14:03:09";
    QTest::newRow("single clock, no separator")
        << time_only({{"timezone", "UTC"}}, {{"separator", "xx"}}) << now << 0 << "05:03:09";
    // A missing separator falls back to six dashes, while an empty one means none. The helper
    // always sets the key, so the lambda has to erase it again.
    QTest::newRow("separator missing") << [] {
        MonitorSettings s = two_bare_clocks("");
        s.erase("separator");
        return s;
    }() << now << 0 << "05:03:09<br>------<br>14:03:09";
}

void TestClockText::clock_text()
{
    QFETCH(MonitorSettings, settings);
    QFETCH(TimePoint, now);
    QFETCH(int, local_offset);
    QFETCH(QString, expected);

    // The column holds a plain number of seconds, turned into a duration only here.
    const ClockTextResult result = compose(settings, now, seconds{local_offset});
    QCOMPARE(result.error, QString());
    QCOMPARE(result.html, WHITE_BLOCK + expected + QStringLiteral("</div>"));
}

void TestClockText::weekday_names_data()
{
    QTest::addColumn<int>("day_of_may");
    QTest::addColumn<QString>("ja_short");
    QTest::addColumn<QString>("en_long");

    // 6 May 2024 is a Monday.
    QTest::newRow("Monday") << 6 << "月"
                            << "Monday";
    // The rows cover seven days in a row, so a weekday table that is shifted or starts on another
    // day fails on at least one of them.
    QTest::newRow("Tuesday") << 7 << "火"
                             << "Tuesday";
    QTest::newRow("Wednesday") << 8 << "水"
                               << "Wednesday";
    QTest::newRow("Thursday") << 9 << "木"
                              << "Thursday";
    QTest::newRow("Friday") << 10 << "金"
                            << "Friday";
    QTest::newRow("Saturday") << 11 << "土"
                              << "Saturday";
    QTest::newRow("Sunday") << 12 << "日"
                            << "Sunday";
}

void TestClockText::weekday_names()
{
    QFETCH(int, day_of_may);
    QFETCH(QString, ja_short);
    QFETCH(QString, en_long);

    // Midnight UTC with a UTC clock keeps the date on the given day and the time at 00:00:00 in
    // all rows.
    const TimePoint now = utc(2024y / May / day{static_cast<unsigned>(day_of_may)}, 0s);
    // The day is padded to two digits to match the clock's date: 6 becomes 2024/05/06.
    const QString date = QStringLiteral("2024/05/%1").arg(day_of_may, 2, 10, QLatin1Char('0'));
    // The first check leaves day_format at its default, the short Japanese name, and the second
    // asks for the long English one.
    QCOMPARE(compose(labelled(""), now).html, WHITE_BLOCK + date + " (" + ja_short + ")<br>00:00:00</div>");
    QCOMPARE(compose(labelled("", {{"day_format", "en_long"}}), now).html,
             WHITE_BLOCK + date + " (" + en_long + ")<br>00:00:00</div>");
}

void TestClockText::whole_text_data()
{
    QTest::addColumn<MonitorSettings>("settings");
    QTest::addColumn<bool>("hovering");
    QTest::addColumn<AppSettings>("app");
    QTest::addColumn<QList<CalendarEvent>>("events");
    QTest::addColumn<QString>("expected");

    const MonitorSettings defaults = DEFAULT_MONITOR_SETTINGS;
    const AppSettings app = DEFAULT_SETTINGS;
    const QList<CalendarEvent> none;
    // The start lies ten minutes after NOW, which is the 00:10:00 in MEETING_LINE.
    const QList<CalendarEvent> meeting{CalendarEvent{"会議", NOW + 10min, NOW + 1h}};
    // The caller gives the style up to and including the semicolon after font-weight; the line
    // height and the default rows at nine hours ahead are added here.
    const auto block = [](const QString& style) {
        return "<div style='" + style + " line-height: 1.2;'>日本<br>2024/05/08 (水)<br>14:03:09</div>";
    };

    QTest::newRow("defaults, local clock") << defaults << false << app << none << DEFAULT_TEXT;
    QTest::newRow("12-hour, time first, one line, custom offset")
        << twelve_hour_one_line() << false << app << none
        << QStringLiteral("<div style='color:rgba(255, 255, 255, 1.0); font-size:24px; font-weight: bold; "
                          "line-height: 1.2;'>Tokyo&nbsp;&nbsp;PM 02:03&nbsp;2024/05/08 (Wed)<br>------<br>AM "
                          "12:03</div>");

    // The percentage becomes a whole alpha step before it is divided: 50 * 255 / 100 is cut from
    // 127.5 to 127, and 127 / 255 gives 0.4980392156862745 rather than 0.5.
    QTest::newRow("hover 50")
        << defaults << true << app << none
        << block("color:rgba(255, 255, 255, 0.4980392156862745); font-size:24px; font-weight: bold;");
    QTest::newRow("hover 0") << defaults << true << app_defaults_with({{"hover_text_opacity", 0}}) << none
                             << block("color:rgba(255, 255, 255, 0.0); font-size:24px; font-weight: bold;");
    // The same cut again: 25.5 becomes 25, and 25 / 255 is 0.09803921568627451.
    QTest::newRow("hover 10")
        << defaults << true << app_defaults_with({{"hover_text_opacity", 10}}) << none
        << block("color:rgba(255, 255, 255, 0.09803921568627451); font-size:24px; font-weight: bold;");
    QTest::newRow("hover 100") << defaults << true << app_defaults_with({{"hover_text_opacity", 100}}) << none
                               << DEFAULT_TEXT;
    // Settings without the key behave as if the opacity were 50.
    QTest::newRow("hover opacity missing")
        << defaults << true << AppSettings() << none
        << block("color:rgba(255, 255, 255, 0.4980392156862745); font-size:24px; font-weight: bold;");
    // Values above 100 are limited to it, so the alpha stays at 1.0 instead of exceeding it.
    QTest::newRow("hover opacity above 100")
        << defaults << true << app_defaults_with({{"hover_text_opacity", 250}}) << none << DEFAULT_TEXT;
    // The opacity is looked at only while hovering, so unreadable text does no harm here. While
    // hovering, unreadable text is an error.
    QTest::newRow("not hovering ignores opacity")
        << defaults << false << app_defaults_with({{"hover_text_opacity", "x"}}) << none << DEFAULT_TEXT;

    // The hex pairs become decimal parts: 10 is 16, b9 is 185 and 81 is 129.
    QTest::newRow("text colour") << defaults_with({{"text_color", "#10b981"}}) << false << app << none
                                 << block("color:rgba(16, 185, 129, 1.0); font-size:24px; font-weight: bold;");
    QTest::newRow("text colour #fff is white")
        << defaults_with({{"text_color", "#fff"}}) << false << app << none << DEFAULT_TEXT;
    // A colour that isn't text, or is missing as in the row after the next, gives white and no
    // error.
    QTest::newRow("text colour not text")
        << defaults_with({{"text_color", 123456}}) << false << app << none << DEFAULT_TEXT;
    QTest::newRow("text colour missing") << defaults_without("text_color") << false << app << none << DEFAULT_TEXT;
    QTest::newRow("font size 30") << defaults_with({{"font_size", 30}}) << false << app << none
                                  << block("color:rgba(255, 255, 255, 1.0); font-size:30px; font-weight: bold;");
    // The fraction is cut, not rounded: 18.7 gives 18.
    QTest::newRow("font size fraction") << defaults_with({{"font_size", 18.7}}) << false << app << none
                                        << block("color:rgba(255, 255, 255, 1.0); font-size:18px; font-weight: bold;");
    // A number written as text is accepted for the font size, whereas offset_hours refuses it.
    QTest::newRow("font size text") << defaults_with({{"font_size", "30"}}) << false << app << none
                                    << block("color:rgba(255, 255, 255, 1.0); font-size:30px; font-weight: bold;");
    // Zero, negative and unreadable sizes all fall back to 24, so the text can't vanish or break
    // the style.
    QTest::newRow("font size 0") << defaults_with({{"font_size", 0}}) << false << app << none << DEFAULT_TEXT;
    QTest::newRow("font size negative") << defaults_with({{"font_size", -12}}) << false << app << none << DEFAULT_TEXT;
    QTest::newRow("font size unreadable")
        << defaults_with({{"font_size", "big"}}) << false << app << none << DEFAULT_TEXT;
    QTest::newRow("font not bold") << defaults_with({{"font_bold", false}}) << false << app << none
                                   << block("color:rgba(255, 255, 255, 1.0); font-size:24px; font-weight: normal;");

    const MonitorSettings countdown_on = defaults_with({{"enable_countdown", true}});
    // With a countdown, clock and countdown each get a div of their own, and the margin goes on
    // whichever stands second.
    QTest::newRow("countdown below") << countdown_on << false << app << meeting
                                     << "<div>" + DEFAULT_TEXT + "</div><div style='margin-top: 6px;'>" + MEETING_LINE
                                            + "</div>";
    QTest::newRow("countdown above") << defaults_with({{"enable_countdown", true}, {"countdown_position", "top"}})
                                     << false << app << meeting
                                     << "<div>" + MEETING_LINE + "</div><div style='margin-top: 6px;'>" + DEFAULT_TEXT
                                            + "</div>";
    // Only "top" puts the countdown first; an unknown position counts as below.
    QTest::newRow("other position is below")
        << defaults_with({{"enable_countdown", true}, {"countdown_position", "left"}}) << false << app << meeting
        << "<div>" + DEFAULT_TEXT + "</div><div style='margin-top: 6px;'>" + MEETING_LINE + "</div>";
    // With nothing to count down to, the outer divs are left out as well, so the result equals the
    // plain clock text.
    QTest::newRow("countdown on, no events") << countdown_on << false << app << none << DEFAULT_TEXT;
    // The event ended an hour before NOW, so it is neither upcoming nor in progress and adds
    // nothing.
    QTest::newRow("countdown on, none upcoming")
        << countdown_on << false << app << QList<CalendarEvent>{CalendarEvent{"old", NOW - 2h, NOW - 1h}}
        << DEFAULT_TEXT;
    QTest::newRow("countdown off") << defaults << false << app << meeting << DEFAULT_TEXT;
    QTest::newRow("countdown switch missing")
        << defaults_without("enable_countdown") << false << app << meeting << DEFAULT_TEXT;
}

void TestClockText::whole_text()
{
    QFETCH(MonitorSettings, settings);
    QFETCH(bool, hovering);
    QFETCH(AppSettings, app);
    QFETCH(QList<CalendarEvent>, events);
    QFETCH(QString, expected);

    // The default clock is in local time: the machine is nine hours ahead of UTC here.
    const ClockTextResult result = compose(settings, NOW, 9h, hovering, app, events);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.html, expected);
}

void TestClockText::alpha_is_shortest_round_trip()
{
    // Goes through each whole percentage, because the number of digits needed differs from one
    // alpha to the next.
    for (int percent = 0; percent <= 100; ++percent) {
        const AppSettings app = app_defaults_with({{"hover_text_opacity", percent}});
        const QString html = compose(DEFAULT_MONITOR_SETTINGS, NOW, 0s, true, app).html;
        // The searched text is 15 characters long, so the position lands on the first digit of the
        // alpha, which runs up to the closing bracket.
        const qsizetype from = html.indexOf(QLatin1String("255, 255, 255, ")) + 15;
        const QString text = html.mid(from, html.indexOf(QLatin1Char(')'), from) - from);
        // Repeats the whole-number division expected of the code, so 50 gives 127 and 99 gives
        // 252.
        const int alpha = percent * 255 / 100;
        // The number must be in plain decimal form with a point, so whole values appear as 0.0 and
        // 1.0 and small ones have no exponent.
        QVERIFY2(text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')), qPrintable(text));
        QCOMPARE(std::strtod(text.toLatin1().constData(), nullptr), alpha / 255.0);
        // One digit fewer no longer reads back as the same number, unless it ends in ".0".
        if (!text.endsWith(QLatin1String(".0"))) {
            // For 127 / 255 the text is 0.4980392156862745; without its last 5 it reads back as a
            // different number, so no digit is spare.
            const QByteArray shorter = text.chopped(1).toLatin1();
            QVERIFY2(std::strtod(shorter.constData(), nullptr) != alpha / 255.0, qPrintable(text));
        }
    }
}

void TestClockText::wrong_kinds_are_errors_data()
{
    QTest::addColumn<MonitorSettings>("settings");
    QTest::addColumn<AppSettings>("app");
    QTest::addColumn<bool>("hovering");

    const AppSettings app = DEFAULT_SETTINGS;
    QTest::newRow("clocks as text") << defaults_with({{"clocks", "Tokyo"}}) << app << false;
    // A braced list of pairs that begin with text becomes a JSON record, so clocks is a single
    // record here instead of a list of records.
    QTest::newRow("clocks as record") << defaults_with({{"clocks", {{"label", "x"}}}}) << app << false;
    // The braces around 5 make a list with one number in it: the list itself is of the right kind,
    // but its entry is not a record.
    QTest::newRow("clock entry not a record") << defaults_with({{"clocks", {5}}}) << app << false;
    // Text is refused even if it reads as a number, and so is a flag in the next row, which must
    // not pass as 1.
    QTest::newRow("offset_hours as text") << time_only({{"timezone", "custom"}, {"offset_hours", "5"}}) << app << false;
    QTest::newRow("offset_hours as flag")
        << time_only({{"timezone", "custom"}, {"offset_hours", true}}) << app << false;
    // A billion hours are more than 100000 years, far outside the dates the clock can write.
    QTest::newRow("offset_hours beyond four-digit years")
        << time_only({{"timezone", "custom"}, {"offset_hours", 1e9}}) << app << false;
    // Close to the upper limit: 8000 years of 366 days are 2928000 days, about 8016 calendar
    // years, which leads from 2024 to a little past the year 10000.
    QTest::newRow("offset_hours beyond year 9999")
        << time_only({{"timezone", "custom"}, {"offset_hours", 24.0 * 366 * 8000}}) << app << false;
    // The third column switches hovering on, since the opacity is not read without it.
    QTest::newRow("hover opacity unreadable while hovering")
        << DEFAULT_MONITOR_SETTINGS << app_defaults_with({{"hover_text_opacity", "half"}}) << true;
    // The whole settings value is a piece of text, so no key can be looked up in it.
    QTest::newRow("display settings not a record") << MonitorSettings("oops") << app << false;
}

void TestClockText::wrong_kinds_are_errors()
{
    QFETCH(MonitorSettings, settings);
    QFETCH(AppSettings, app);
    QFETCH(bool, hovering);

    const ClockTextResult result = compose(settings, NOW, 0s, hovering, app);
    // If no error was reported, the failure message shows the text that was composed instead.
    QVERIFY2(!result.error.isEmpty(), qPrintable(result.html));
    // A failed composition returns no partial text, so a caller can't show half a clock by
    // mistake.
    QCOMPARE(result.html, QString());
}

// Composing text needs no window, so the test runs with a core application and works without a
// display.
QTEST_GUILESS_MAIN(TestClockText)
#include "tst_clock_text.moc"
