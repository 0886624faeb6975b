/*
 * Feeds calendar text to the parser and compares the events it returns, printed as "start end
 * title" strings, with expected lists. Small helpers build the text of one block or calendar, and
 * parse_capturing runs the parser with standard output redirected, so that the error lines can be
 * checked along with the events. The larger tests are table-driven: a _data function fills the
 * rows and the function of the same name runs once per row. Several of them send the same input
 * through the text and the bytes entry points and expect equal results. The current time and the
 * machine's zone are passed in, so results do not hang on the clock or the settings of the
 * computer.
 */
#include "calendar/ical_parser.h"
#include "calendar/unfolded_text.h"
#include "support/stdout_capture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <type_traits>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

// Qt Test finds the tests through the private slots. A slot whose name ends in _data is not a test
// itself but supplies the rows of the slot it is named after, so the two must be renamed together.
class TestIcalParser : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void unescapes_like_four_replacements_in_order();
    void survives_hostile_input_data();
    void survives_hostile_input();
    void finds_markers_and_names_at_every_alignment_data();
    void finds_markers_and_names_at_every_alignment();
    void reads_blocks_across_piece_ends_data();
    void reads_blocks_across_piece_ends();
    void reads_fixtures_data();
    void reads_fixtures();
    void every_fixture_has_expectations();
    void keeps_text_order_among_many_equal_starts();
};

namespace {

// 2024-01-10 12:00:00 UTC, a Wednesday.
const system_clock::time_point NOW = sys_days{2024y / January / 10} + hours{12};
// Seconds, because QTimeZone's constructor takes its offset in seconds east of UTC: -5 * HOUR is
// -18000, five hours behind.
constexpr int HOUR = 3600;

QString iso(sys_seconds instant)
{
    // Qt::UTC makes the ISO form end in Z, so the strings are the same whatever zone the tests run
    // in.
    return QDateTime::fromSecsSinceEpoch(instant.time_since_epoch().count(), Qt::UTC).toString(Qt::ISODate);
}

// "start end title", one entry per event, so a failing comparison shows the whole list.
QStringList describe(const QList<CalendarEvent>& events)
{
    // An event with an empty title still gets the blank before it, so its line equals NINE_TO_TEN
    // with nothing added.
    QStringList lines;
    for (const CalendarEvent& event : events)
        lines << iso(event.start) + u' ' + iso(event.end) + u' ' + event.title;
    return lines;
}

// What one run of the parser gave: the events it returned and the lines it printed. Empty
// diagnostics mean that it dropped blocks, if any, without a word.
struct Outcome
{
    QList<CalendarEvent> events;
    QStringList diagnostics;
};

// Runs the parser on text, or on bytes, and keeps the lines it writes.
template <typename Feed>
Outcome parse_capturing(const Feed& feed, system_clock::time_point now, const QTimeZone& machine_zone)
{
    // The redirection has to be in place before the parser runs, or its error lines would go to
    // the test's own output.
    StdoutCapture capture;
    // QVERIFY and QCOMPARE leave by a plain return, which does not fit a function that returns a
    // value. Without the redirection no row could check its error lines, so the whole run stops
    // here.
    if (!capture.is_active())
        qFatal("cannot redirect standard output");
    Outcome outcome;
    // Feed is deduced without const or reference, so a QByteArray argument matches exactly and
    // takes the bytes path, and a QString takes the other. The branch not chosen is not compiled
    // for that type, which lets one template call two functions with different parameter types.
    if constexpr (std::is_same_v<Feed, QByteArray>)
        outcome.events = parse_ical_utf8(feed, now, machine_zone);
    else
        outcome.events = parse_ical_text(feed, now, machine_zone);
    // Read after the parser has returned, so the lines of the whole run are in it.
    outcome.diagnostics = capture.take_lines();
    return outcome;
}

// One VEVENT block around the given property lines.
QString block(const QStringList& properties)
{
    // join() puts line feeds between the properties but not after the last, hence the one in front
    // of the end marker. Rows that need CR or CR LF line ends spell out their text instead of
    // using this.
    return u"BEGIN:VEVENT\n"_s + properties.join(u'\n') + u"\nEND:VEVENT\n"_s;
}

QString calendar(const QStringList& blocks)
{
    // The blocks are joined with nothing between them, as block() already ends each with a line
    // feed.
    return u"BEGIN:VCALENDAR\nVERSION:2.0\n"_s + blocks.join(QString()) + u"END:VCALENDAR\n"_s;
}

// A block with the given summary line at 2024-01-11 09:00-10:00 UTC.
QString titled(const QString& summary_line)
{
    // The summary line goes in as it is, so a caller can pass folds or several lines at once:
    // "SUMMARY;X=1\nSUMMARY:Second" makes two property lines.
    return calendar({block({summary_line, u"DTSTART:20240111T090000Z"_s, u"DTEND:20240111T100000Z"_s})});
}

// A block titled "E" with the given start and end lines.
QString timed(const QString& start_line, const QString& end_line = QString())
{
    // Without an end line the block has no DTEND, which is how rows reach the default length of
    // one hour.
    QStringList properties{u"SUMMARY:E"_s, start_line};
    if (!end_line.isEmpty())
        properties << end_line;
    return calendar({block(properties)});
}

// The trailing blank is part of the value: expected entries are this plus the title, in the form
// describe() gives.
const QString NINE_TO_TEN = u"2024-01-11T09:00:00Z 2024-01-11T10:00:00Z "_s;

} // namespace

// A row gives the text, the machine's offset in seconds, the events expected at NOW, and the
// number of error lines. Many rows differ from a plain readable block in one point, so a failing
// tag names the rule that broke.
void TestIcalParser::parses_data()
{
    // Each row must stream its values in the order of these columns and with exactly these types,
    // hence QStringList() for an empty list. parses() fetches them by the same names.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("error_lines");

    // Blocks and markers.
    QTest::newRow("empty text") << QString() << 0 << QStringList() << 0;
    QTest::newRow("no blocks") << u"BEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR\n"_s << 0 << QStringList() << 0;
    QTest::newRow("one event") << titled(u"SUMMARY:Meeting"_s) << 0 << QStringList{NINE_TO_TEN + u"Meeting"_s} << 0;
    // A block counts once its end marker is found. Until then its properties are not reported, and
    // no error line is written.
    QTest::newRow("begin without end") << u"BEGIN:VEVENT\nSUMMARY:Open\nDTSTART:20240111T090000Z\n"_s << 0
                                       << QStringList() << 0;
    // The open block at the end must not take the finished one before it along.
    QTest::newRow("unclosed block after a closed one")
        << titled(u"SUMMARY:Closed"_s) + u"BEGIN:VEVENT\nSUMMARY:Open\nDTSTART:20240111T090000Z\n"_s << 0
        << QStringList{NINE_TO_TEN + u"Closed"_s} << 0;
    // Markers are found anywhere in a line, and a property may follow the begin marker directly.
    // Here the block starts inside X-NOTE and ends inside X-A.
    QTest::newRow("markers not at line start")
        << u"X-NOTE:BEGIN:VEVENTSUMMARY:Inline\nDTSTART:20240111T090000Z\nX-A:END:VEVENT"_s << 0
        << QStringList{NINE_TO_TEN + u"Inline"_s} << 0;
    // Markers are matched with their case, so this text has no block at all.
    QTest::newRow("lower-case markers") << u"begin:vevent\nSUMMARY:x\nDTSTART:20240111T090000Z\nend:vevent\n"_s << 0
                                        << QStringList() << 0;
    // A block runs from the first begin marker to the next end marker. The second begin is plain
    // text inside it, and the first summary, "Outer", gives the title.
    QTest::newRow("second begin inside a block")
        << u"BEGIN:VEVENT\nSUMMARY:Outer\nBEGIN:VEVENT\nSUMMARY:Inner\nDTSTART:20240111T090000Z\nEND:VEVENT\n"_s << 0
        << QStringList{NINE_TO_TEN + u"Outer"_s} << 0;
    // The end marker closes the block before values are read, so it cuts a value short even with
    // no line end between them.
    QTest::newRow("summary ends at the end marker")
        << u"BEGIN:VEVENT\nDTSTART:20240111T090000Z\nSUMMARY:CloseEND:VEVENT\n"_s << 0
        << QStringList{NINE_TO_TEN + u"Close"_s} << 0;
    // The earlier DTSTART and SUMMARY would win if the search were not held to the inside of the
    // block.
    QTest::newRow("properties outside blocks are not read")
        << u"DTSTART:20240101T000000Z\nSUMMARY:Outside\n"_s + timed(u"DTSTART:20240111T090000Z"_s) << 0
        << QStringList{NINE_TO_TEN + u"E"_s} << 0;

    // Line ends and folding.
    QTest::newRow("fold with one blank") << titled(u"SUMMARY:Long meet\n ing"_s) << 0
                                         << QStringList{NINE_TO_TEN + u"Long meeting"_s} << 0;
    // Undoing a fold takes away the line end and one blank. The second blank belongs to the text:
    // "Long" and " meeting" give "Long meeting".
    QTest::newRow("fold with two blanks")
        << titled(u"SUMMARY:Long\n  meeting"_s) << 0 << QStringList{NINE_TO_TEN + u"Long meeting"_s} << 0;
    QTest::newRow("fold with a tab") << titled(u"SUMMARY:Tab\n\tbed"_s) << 0 << QStringList{NINE_TO_TEN + u"Tabbed"_s}
                                     << 0;
    // Folds are undone before names and values are looked for, so "DTST", "ART:20240111T" and
    // "090000Z" join into one ordinary start line.
    QTest::newRow("fold inside a property name")
        << calendar({block({u"SUMMARY:F"_s, u"DTST\n ART:20240111T\n 090000Z"_s})}) << 0
        << QStringList{NINE_TO_TEN + u"F"_s} << 0;
    // The markers are searched for in the unfolded text as well, with both LF and CR LF as the
    // folded line end.
    QTest::newRow("fold inside a marker")
        << u"BEGIN:VEV\n ENT\nSUMMARY:M\nDTSTART:20240111T090000Z\nEND:VEVE\r\n NT\n"_s << 0
        << QStringList{NINE_TO_TEN + u"M"_s} << 0;
    QTest::newRow("CR LF line ends")
        << u"BEGIN:VEVENT\r\nSUMMARY:A\r\n B\r\nDTSTART:20240111T090000Z\r\nDTEND:20240111T100000Z\r\nEND:VEVENT\r\n"_s
        << 0 << QStringList{NINE_TO_TEN + u"AB"_s} << 0;
    QTest::newRow("CR only line ends")
        << u"BEGIN:VEVENT\rSUMMARY:A\r B\rDTSTART:20240111T090000Z\rDTEND:20240111T100000Z\rEND:VEVENT\r"_s << 0
        << QStringList{NINE_TO_TEN + u"AB"_s} << 0;
    // The first CR ends the summary line. The CR LF and blank after it fold an empty line, so "B"
    // lands on a line of its own and the title stays "A".
    QTest::newRow("CR before CR LF is two line ends")
        << u"BEGIN:VEVENT\rSUMMARY:A\r\r\n B\nDTSTART:20240111T090000Z\nEND:VEVENT"_s << 0
        << QStringList{NINE_TO_TEN + u"A"_s} << 0;

    // Title.
    QTest::newRow("summary with a language parameter")
        << titled(u"SUMMARY;LANGUAGE=ja:会議"_s) << 0 << QStringList{NINE_TO_TEN + u"会議"_s} << 0;
    QTest::newRow("summary with several parameters")
        << titled(u"SUMMARY;LANGUAGE=en;X-A=\"b c\":Talk"_s) << 0 << QStringList{NINE_TO_TEN + u"Talk"_s} << 0;
    QTest::newRow("empty summary") << titled(u"SUMMARY:"_s) << 0 << QStringList{NINE_TO_TEN} << 0;
    QTest::newRow("missing summary") << titled(u"DESCRIPTION:none"_s) << 0 << QStringList{NINE_TO_TEN + u"（予定）"_s}
                                     << 0;
    // Property names are matched with their case too, so this counts as no summary.
    QTest::newRow("lower-case summary") << titled(u"summary:x"_s) << 0 << QStringList{NINE_TO_TEN + u"（予定）"_s} << 0;
    // The name must be followed by a colon or a semicolon. In X-SUMMARYX an X follows, so the
    // search goes on to the next line.
    QTest::newRow("longer name passed over")
        << titled(u"X-SUMMARYX:no\nSUMMARY:yes"_s) << 0 << QStringList{NINE_TO_TEN + u"yes"_s} << 0;
    // Parameters need a colon on the same line. With none before the line end, the hit is given up
    // and the search continues.
    QTest::newRow("parameters reaching the line end passed over")
        << titled(u"SUMMARY;X=1\nSUMMARY:Second"_s) << 0 << QStringList{NINE_TO_TEN + u"Second"_s} << 0;
    // A name need not stand at the start of a line, so the first hit is the one within the
    // description.
    QTest::newRow("summary inside other text counts first")
        << titled(u"DESCRIPTION:see SUMMARY:inner\nSUMMARY:outer"_s) << 0 << QStringList{NINE_TO_TEN + u"inner"_s} << 0;
    // U+3000 and U+00A0 are trimmed like ordinary blanks.
    QTest::newRow("title trimmed of unicode blanks")
        << titled(u"SUMMARY:\u3000 \tPlan\u00A0\u3000 "_s) << 0 << QStringList{NINE_TO_TEN + u"Plan"_s} << 0;
    // A backslash goes before a comma, a semicolon or another backslash, and \n becomes a blank.
    // \N and \x are not among the known escapes and stay as they are.
    QTest::newRow("escapes") << titled(uR"(SUMMARY:a\,b\;c\\d\ne\Nf\x)"_s) << 0
                             << QStringList{NINE_TO_TEN + uR"(a,b;c\d e\Nf\x)"_s} << 0;
    // The pair turns into one backslash first, and that backslash and the n are then taken as \n,
    // so the title is "x y".
    QTest::newRow("backslash pair before n")
        << titled(uR"(SUMMARY:x\\ny)"_s) << 0 << QStringList{NINE_TO_TEN + u"x y"_s} << 0;
    // Here \, is replaced first and leaves one backslash and the comma. No pair remains for the
    // later step, so the backslash stays.
    QTest::newRow("backslash pair before comma")
        << titled(uR"(SUMMARY:x\\,y)"_s) << 0 << QStringList{NINE_TO_TEN + uR"(x\,y)"_s} << 0;

    // Zones of the start.
    const QString tokyo
        = timed(u"DTSTART;TZID=Asia/Tokyo:20240111T090000"_s, u"DTEND;TZID=Asia/Tokyo:20240111T100000"_s);
    // Tokyo is nine hours ahead of UTC all year, so 09:00 there is 00:00 UTC. The three rows below
    // must agree on this whatever the machine's offset.
    const QStringList tokyo_in_utc{u"2024-01-11T00:00:00Z 2024-01-11T01:00:00Z E"_s};
    QTest::newRow("Tokyo at offset 0") << tokyo << 0 << tokyo_in_utc << 0;
    QTest::newRow("Tokyo at offset +9") << tokyo << 9 * HOUR << tokyo_in_utc << 0;
    QTest::newRow("Tokyo at offset -5") << tokyo << -5 * HOUR << tokyo_in_utc << 0;
    // At offset -5 a local reading would give 14:00 UTC, so a result of 00:00 shows that the name
    // was taken as Tokyo time. With no end line, 01:00 comes from the default hour.
    QTest::newRow("JST parameter") << timed(u"DTSTART;TZID=JST:20240111T090000"_s) << -5 * HOUR << tokyo_in_utc << 0;
    QTest::newRow("Japan parameter") << timed(u"DTSTART;TZID=Japan:20240111T090000"_s) << 2 * HOUR << tokyo_in_utc << 0;
    // This spelling is not taken as Tokyo. The time falls back to the machine's zone, and 09:00 at
    // -5 is 14:00 UTC.
    QTest::newRow("lower-case tokyo is local") << timed(u"DTSTART;TZID=asia/tokyo:20240111T090000"_s) << -5 * HOUR
                                               << QStringList{u"2024-01-11T14:00:00Z 2024-01-11T15:00:00Z E"_s} << 0;
    // A zone the system knows is read in that zone whatever the machine's offset.
    const QString paris
        = timed(u"DTSTART;TZID=Europe/Paris:20240111T090000"_s, u"DTEND;TZID=Europe/Paris:20240111T100000"_s);
    // Paris is one hour ahead of UTC in January, so 09:00 there is 08:00 UTC.
    const QStringList paris_in_utc{u"2024-01-11T08:00:00Z 2024-01-11T09:00:00Z E"_s};
    QTest::newRow("Paris at offset 0") << paris << 0 << paris_in_utc << 0;
    QTest::newRow("Paris at offset +9") << paris << 9 * HOUR << paris_in_utc << 0;
    QTest::newRow("Paris at offset -5") << paris << -5 * HOUR << paris_in_utc << 0;
    // An unknown zone name makes no error line. The time is read as if it had no zone, in that of
    // the machine.
    QTest::newRow("unknown TZID at offset -5") << timed(u"DTSTART;TZID=Custom Zone:20240111T090000"_s) << -5 * HOUR
                                               << QStringList{u"2024-01-11T14:00:00Z 2024-01-11T15:00:00Z E"_s} << 0;
    QTest::newRow("floating time at offset +1") << timed(u"DTSTART:20240111T090000"_s) << HOUR
                                                << QStringList{u"2024-01-11T08:00:00Z 2024-01-11T09:00:00Z E"_s} << 0;
    // A local reading at +9 would give 00:00 UTC, so 09:00 shows that the small z was honoured.
    QTest::newRow("lower-case z is UTC") << timed(u"DTSTART:20240111T090000z"_s) << 9 * HOUR
                                         << QStringList{NINE_TO_TEN + u"E"_s} << 0;
    QTest::newRow("Z wins over a Japan TZID")
        << timed(u"DTSTART;TZID=Asia/Tokyo:20240111T090000Z"_s) << 0 << QStringList{NINE_TO_TEN + u"E"_s} << 0;
    // The end's own zone makes 19:00 in Tokyo 10:00 UTC. Taking over the start's UTC, or the
    // machine's -5, would give another end.
    QTest::newRow("end zone read on its own")
        << timed(u"DTSTART:20240111T090000Z"_s, u"DTEND;TZID=Asia/Tokyo:20240111T190000"_s) << -5 * HOUR
        << QStringList{NINE_TO_TEN + u"E"_s} << 0;

    // Start values.
    QTest::newRow("extended form") << timed(u"DTSTART:2024-01-11T09:00:00Z"_s) << 0 << QStringList{NINE_TO_TEN + u"E"_s}
                                   << 0;
    QTest::newRow("blanks around the value")
        << timed(u"DTSTART: 20240111T090000Z \u3000"_s) << 0 << QStringList{NINE_TO_TEN + u"E"_s} << 0;
    // The first fourteen digits, 20240111 and 090000, make the date and time. The extra 123 is
    // dropped and is no error.
    QTest::newRow("digits after the fourteenth ignored")
        << timed(u"DTSTART:20240111T090000123Z"_s) << 0 << QStringList{NINE_TO_TEN + u"E"_s} << 0;
    // An event whose start has no time of day is left out, and silently, since such entries are
    // normal in a feed.
    QTest::newRow("all-day") << timed(u"DTSTART;VALUE=DATE:20240111"_s) << 0 << QStringList() << 0;
    // All-day starts are passed over before their date is checked, so month 13 and day 99 give no
    // error line.
    QTest::newRow("all-day with an impossible date is silent")
        << timed(u"DTSTART;VALUE=DATE:20241399"_s) << 0 << QStringList() << 0;
    // A start needs a capital T to count as having a time. This one is dropped like an all-day
    // event.
    QTest::newRow("lower-case t") << timed(u"DTSTART:20240111t090000Z"_s) << 0 << QStringList() << 0;
    // Twelve digits are too few for a date and time. That drops the block without an error line,
    // unlike the impossible values further down.
    QTest::newRow("no seconds") << timed(u"DTSTART:20240111T0900Z"_s) << 0 << QStringList() << 0;
    // The replacement renames the start line, so the block is left with an end and no start.
    QTest::newRow("no start") << titled(u"SUMMARY:x"_s).replace(u"DTSTART"_s, u"X-START"_s) << 0 << QStringList() << 0;
    // Feb 29 of a leap year at 23:59:59 holds the largest day, hour, minute and second that are
    // valid there. The default hour carries the end over into March.
    QTest::newRow("latest valid fields") << timed(u"DTSTART:20240229T235959Z"_s) << 0
                                         << QStringList{u"2024-02-29T23:59:59Z 2024-03-01T00:59:59Z E"_s} << 0;

    // Ends.
    QTest::newRow("no end lasts an hour")
        << timed(u"DTSTART:20240111T090000Z"_s) << 0 << QStringList{NINE_TO_TEN + u"E"_s} << 0;
    // A date without a time is not used as an end: the event ends at 10:00 and not on Jan 13.
    QTest::newRow("date-only end lasts an hour") << timed(u"DTSTART:20240111T090000Z"_s, u"DTEND;VALUE=DATE:20240113"_s)
                                                 << 0 << QStringList{NINE_TO_TEN + u"E"_s} << 0;
    // The date-only end is set aside before it is checked, so it costs neither the event nor an
    // error line. Compare "impossible end", where the value has a time.
    QTest::newRow("impossible date-only end lasts an hour")
        << timed(u"DTSTART:20240111T090000Z"_s, u"DTEND;VALUE=DATE:20241399"_s) << 0
        << QStringList{NINE_TO_TEN + u"E"_s} << 0;
    // An end needs its fourteen digits but no T, which is looser than the rule for a start.
    QTest::newRow("end with digits but no T") << timed(u"DTSTART:20240111T090000Z"_s, u"DTEND:20240111 113000Z"_s) << 0
                                              << QStringList{u"2024-01-11T09:00:00Z 2024-01-11T11:30:00Z E"_s} << 0;
    // The end lies before the start but an hour after NOW, so the event stays, with its odd end
    // unchanged.
    QTest::newRow("end before start kept") << timed(u"DTSTART:20240111T090000Z"_s, u"DTEND:20240110T130000Z"_s) << 0
                                           << QStringList{u"2024-01-11T09:00:00Z 2024-01-10T13:00:00Z E"_s} << 0;
    // The end alone decides whether an event is over: this one starts tomorrow, but its end is an
    // hour before NOW.
    QTest::newRow("end before start in the past")
        << timed(u"DTSTART:20240111T090000Z"_s, u"DTEND:20240110T110000Z"_s) << 0 << QStringList() << 0;
    QTest::newRow("ended a second ago") << timed(u"DTSTART:20240110T110000Z"_s, u"DTEND:20240110T115959Z"_s) << 0
                                        << QStringList() << 0;
    // An event must end later than now to be kept. With the rows on either side this pins the
    // limit to the second: 11:59:59 and 12:00:00 are out, 12:00:01 is in.
    QTest::newRow("ends exactly now") << timed(u"DTSTART:20240110T110000Z"_s, u"DTEND:20240110T120000Z"_s) << 0
                                      << QStringList() << 0;
    QTest::newRow("ends in a second") << timed(u"DTSTART:20240110T110000Z"_s, u"DTEND:20240110T120001Z"_s) << 0
                                      << QStringList{u"2024-01-10T11:00:00Z 2024-01-10T12:00:01Z E"_s} << 0;
    QTest::newRow("started an hour ago, ends in a minute")
        << timed(u"DTSTART:20240110T110000Z"_s, u"DTEND:20240110T120100Z"_s) << 0
        << QStringList{u"2024-01-10T11:00:00Z 2024-01-10T12:01:00Z E"_s} << 0;
    // The default hour is added before the test against now: 11:00 plus an hour is exactly 12:00,
    // so the event is out.
    QTest::newRow("default hour ends exactly now") << timed(u"DTSTART:20240110T110000Z"_s) << 0 << QStringList() << 0;

    // Order.
    QTest::newRow("sorted by start") << calendar({block({u"SUMMARY:Later"_s, u"DTSTART:20240112T090000Z"_s}),
                                                  block({u"SUMMARY:Sooner"_s, u"DTSTART:20240111T090000Z"_s})})
                                     << 0
                                     << QStringList{NINE_TO_TEN + u"Sooner"_s,
                                                    u"2024-01-12T09:00:00Z 2024-01-12T10:00:00Z Later"_s}
                                     << 0;
    // "Earliest" moves to the front, while the three that share 09:00 keep the order of the text.
    // A sort that is not stable could swap them.
    QTest::newRow("equal starts in text order")
        << calendar({block({u"SUMMARY:First"_s, u"DTSTART:20240111T090000Z"_s}),
                     block({u"SUMMARY:Earliest"_s, u"DTSTART:20240111T080000Z"_s, u"DTEND:20240111T100000Z"_s}),
                     block({u"SUMMARY:Second"_s, u"DTSTART:20240111T090000Z"_s}),
                     block({u"SUMMARY:Third"_s, u"DTSTART:20240111T090000Z"_s})})
        << 0
        << QStringList{u"2024-01-11T08:00:00Z 2024-01-11T10:00:00Z Earliest"_s,
                       NINE_TO_TEN + u"First"_s,
                       NINE_TO_TEN + u"Second"_s,
                       NINE_TO_TEN + u"Third"_s}
        << 0;

    // Impossible dates and times: one line each, the other blocks still read.
    const auto between_good_blocks = [](const QString& start_line, const QString& end_line = QString()) {
        // The bad block sits between two good ones, so a row fails if the error stops the parser
        // or spoils the block after it.
        QStringList bad{u"SUMMARY:Bad"_s, start_line};
        if (!end_line.isEmpty())
            bad << end_line;
        return calendar({block({u"SUMMARY:Before"_s, u"DTSTART:20240111T090000Z"_s}),
                         block(bad),
                         block({u"SUMMARY:After"_s, u"DTSTART:20240111T090000Z"_s})});
    };
    // Both good blocks start at the same time, so they come out in the order of the text.
    const QStringList survivors{NINE_TO_TEN + u"Before"_s, NINE_TO_TEN + u"After"_s};
    QTest::newRow("month 13") << between_good_blocks(u"DTSTART:20241301T090000Z"_s) << 0 << survivors << 1;
    QTest::newRow("month 0") << between_good_blocks(u"DTSTART:20240001T090000Z"_s) << 0 << survivors << 1;
    QTest::newRow("day 32") << between_good_blocks(u"DTSTART:20240132T090000Z"_s) << 0 << survivors << 1;
    QTest::newRow("day 0") << between_good_blocks(u"DTSTART:20240100T090000Z"_s) << 0 << survivors << 1;
    QTest::newRow("February 30") << between_good_blocks(u"DTSTART:20240230T090000Z"_s) << 0 << survivors << 1;
    // The day is checked against the year: the same day in 2024 is valid, as "latest valid fields"
    // shows.
    QTest::newRow("February 29 of a common year")
        << between_good_blocks(u"DTSTART:20230229T090000Z"_s) << 0 << survivors << 1;
    // Values past a field's range are refused and not carried over, so 24:00 does not become 00:00
    // of the next day.
    QTest::newRow("hour 24") << between_good_blocks(u"DTSTART:20240111T240000Z"_s) << 0 << survivors << 1;
    QTest::newRow("minute 60") << between_good_blocks(u"DTSTART:20240111T096000Z"_s) << 0 << survivors << 1;
    QTest::newRow("second 60") << between_good_blocks(u"DTSTART:20240111T090060Z"_s) << 0 << survivors << 1;
    QTest::newRow("year 0") << between_good_blocks(u"DTSTART:00000111T090000Z"_s) << 0 << survivors << 1;
    // An end with an impossible date and time drops the whole event. It does not fall back to the
    // default hour as a date-only end does.
    QTest::newRow("impossible end") << between_good_blocks(u"DTSTART:20240111T090000Z"_s, u"DTEND:20241301T090000Z"_s)
                                    << 0 << survivors << 1;
    // Jan 5 is before NOW, so a block read as that date would vanish silently. The one error line
    // shows that it is refused instead.
    QTest::newRow("quoted TZID with a colon")
        << between_good_blocks(u"DTSTART;TZID=\"(UTC+09:00) Osaka, Sapporo, Tokyo\":20240105T090000"_s) << 0
        << survivors << 1;
    // Errors are reported per block and not once per feed.
    QTest::newRow("two bad blocks, two lines")
        << calendar({block({u"DTSTART:20241301T090000Z"_s}), block({u"DTSTART:20240132T090000Z"_s})}) << 0
        << QStringList() << 2;
}

void TestIcalParser::parses()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QStringList, expected);
    QFETCH(int, error_lines);

    // A QTimeZone made from an offset has no summer time, so a row's result depends on its offset
    // alone.
    const Outcome outcome = parse_capturing(text, NOW, QTimeZone(offset));
    QCOMPARE(describe(outcome.events), expected);
    QCOMPARE(outcome.diagnostics.size(), error_lines);
    for (const QString& line : outcome.diagnostics) {
        // The line itself is the failure message, so a wrong one can be read in the test log.
        QVERIFY2(line.startsWith(u"Parse VEVENT error: "_s), qPrintable(line));
        // The prefix checked above is 20 characters long, so a longer line has something after it
        // that tells what went wrong.
        QVERIFY2(line.size() > 20, "the error line names no error");
    }

    // The bytes of a download read the same, with the same lines.
    const Outcome from_bytes = parse_capturing(text.toUtf8(), NOW, QTimeZone(offset));
    QCOMPARE(describe(from_bytes.events), expected);
    // The error lines must match word for word and not just in number, so both entry points have
    // to report a bad block in the same way.
    QCOMPARE(from_bytes.diagnostics, outcome.diagnostics);
}

// Checks the parser's unescaping against a plain model of it on 2000 random titles, since runs of
// backslashes combine in more ways than the rows above can list.
void TestIcalParser::unescapes_like_four_replacements_in_order()
{
    // Runs of backslashes before commas, semicolons and n, against the four replacements done
    // one after the other over the whole title.
    static const QStringView PARTS[] = {u"\\", u"\\", u"\\", u",", u";", u"n", u"N", u"x"};
    // A fixed seed gives the same titles on each run, so a failure can be repeated. The backslash
    // stands three times among the eight parts to make runs of it common.
    QRandomGenerator random(99);
    for (int round = 0; round < 2000; ++round) {
        // The leading letter keeps the title from being empty when the length drawn is 0.
        QString title = u"t"_s;
        // The length is drawn once, from 0 to 13, as the upper bound is not included.
        for (int length = random.bounded(14); length > 0; --length)
            title += PARTS[random.bounded(int(std::size(PARTS)))];
        QString expected = title;
        // The order of these four steps is the rule under test. Moving the backslash pair to the
        // front would turn \\, into a bare comma, while here it becomes \, and stays so. The
        // result is not trimmed, so a title that ends in \n must keep the blank this turns into.
        expected.replace(u"\\,"_s, u","_s);
        expected.replace(u"\\;"_s, u";"_s);
        expected.replace(u"\\\\"_s, u"\\"_s);
        expected.replace(u"\\n"_s, u" "_s);
        const QList<CalendarEvent> events = parse_ical_text(titled(u"SUMMARY:"_s + title), NOW, QTimeZone::utc());
        // Guards the front() below, which must not be called on an empty list.
        QCOMPARE(events.size(), 1);
        QVERIFY2(events.front().title == expected, qPrintable(title));
    }
}

// Inputs that are large or odd enough to make a careless reader slow or crash it. None of them may
// write an error line.
void TestIcalParser::survives_hostile_input_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Large enough to tell the two apart: work that grows with the square of this is in the
    // billions of steps, while a single pass stays short.
    const int many = 100000;
    // Brings its own line feed, so rows can put it straight before the end marker.
    const QString good_start = u"DTSTART:20240111T090000Z\n"_s;

    // All the repeats share one line without a colon. If each hit searched the rest of that line
    // afresh, the cost would be quadratic. The summary on the next line must still be found.
    QTest::newRow("many summary parameters without colon, then a summary")
        << u"BEGIN:VEVENT\n"_s + u"SUMMARY;"_s.repeated(many) + u"\nSUMMARY:Found\n"_s + good_start + u"END:VEVENT"_s
        << QStringList{NINE_TO_TEN + u"Found"_s};
    QTest::newRow("many summary parameters running to the block end")
        << u"BEGIN:VEVENT\n"_s + good_start + u"SUMMARY;x"_s.repeated(many) + u"END:VEVENT"_s
        << QStringList{NINE_TO_TEN + u"（予定）"_s};
    QTest::newRow("many start parameters without colon, then a start")
        << u"BEGIN:VEVENT\nSUMMARY:S\n"_s + u"DTSTART;"_s.repeated(many) + u'\n' + good_start + u"END:VEVENT"_s
        << QStringList{NINE_TO_TEN + u"S"_s};
    // With no end marker anywhere, searching for one from each begin in turn would scan the rest
    // of the text 100,000 times.
    QTest::newRow("many begins without end")
        << u"BEGIN:VEVENT\nSUMMARY:x\n"_s.repeated(many) + good_start << QStringList();
    // The first begin opens the block and the others are text inside it, so one event comes out
    // and not 100,000.
    QTest::newRow("many begins inside one block")
        << u"BEGIN:VEVENT\n"_s.repeated(many) + u"SUMMARY:One\n"_s + good_start + u"END:VEVENT"_s
        << QStringList{NINE_TO_TEN + u"One"_s};
    QTest::newRow("many line ends") << u"\r\n \r \n\t"_s.repeated(many) << QStringList();
    // The date and time are complete after fourteen digits. The nines behind them must be skipped
    // without being gathered into a number that overflows.
    QTest::newRow("long digit run") << u"BEGIN:VEVENT\nSUMMARY:D\nDTSTART:20240111T090000"_s + u"9"_s.repeated(many)
                                           + u"Z\nEND:VEVENT"_s
                                    << QStringList{NINE_TO_TEN + u"D"_s};
    // Lone surrogates have no UTF-8 form, so survives_hostile_input runs this row through the text
    // path only.
    QTest::newRow("nul, lone surrogates and replacement characters kept in the title")
        << titled(u"SUMMARY:a"_s + QChar(0) + QChar(0xD800) + u"b"_s + QChar(0xDFFF) + QChar(0xFFFD))
        << QStringList{NINE_TO_TEN + u"a"_s + QChar(0) + QChar(0xD800) + u"b"_s + QChar(0xDFFF) + QChar(0xFFFD)};

    QString garbage;
    // The fixed seed makes the same 1,048,576 characters each time, so the empty result expected
    // below does not change from run to run.
    QRandomGenerator random(7);
    for (int i = 0; i < 1 << 20; ++i)
        garbage += QChar(static_cast<char16_t>(random.bounded(0x10000)));
    QTest::newRow("random characters") << garbage << QStringList();
}

void TestIcalParser::survives_hostile_input()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    // A linear reader takes milliseconds here; one that rescans from the block start takes minutes.
    QElapsedTimer timer;
    timer.start();
    const Outcome outcome = parse_capturing(text, NOW, QTimeZone::utc());
    // The limit is far above what a linear reader needs, so a slow or busy machine does not fail
    // the test.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(u"took %1 ms"_s.arg(timer.elapsed())));
    // Compared as a list and not by size, so that an unexpected line shows up in the failure
    // message.
    QCOMPARE(outcome.diagnostics, QStringList());

    QCOMPARE(describe(outcome.events), expected);

    // The same through the bytes path, where the text has a UTF-8 form (no lone surrogates).
    const QByteArray bytes = text.toUtf8();
    // Lone surrogates do not survive the trip to UTF-8 and back. For such text the bytes hold
    // something else, and the expected titles would not apply.
    if (QString::fromUtf8(bytes) == text) {
        // Started afresh, so the bytes path has its own ten seconds.
        timer.restart();
        const Outcome from_bytes = parse_capturing(bytes, NOW, QTimeZone::utc());
        QVERIFY2(timer.elapsed() < 10000, qPrintable(u"took %1 ms"_s.arg(timer.elapsed())));
        QCOMPARE(describe(from_bytes.events), expected);
        QCOMPARE(from_bytes.diagnostics, QStringList());
    }
}

void TestIcalParser::finds_markers_and_names_at_every_alignment_data()
{
    QTest::addColumn<int>("padding");
    // From 0 to 23, so that a name starts at each place within a group of characters and also some
    // way into the next groups.
    for (int padding = 0; padding < 24; ++padding)
        QTest::addRow("padding %d", padding) << padding;
}

void TestIcalParser::finds_markers_and_names_at_every_alignment()
{
    // The searches look at several characters at a time; shift every name across those groups,
    // up to the very end of the text.
    QFETCH(int, padding);
    const QString pad(padding, u'x');
    // The padding comes before each name, so the begin marker moves by one character per row, the
    // start by two, and so on up to five for the end marker. No line feed follows, so the end
    // marker is the last thing in the text.
    const QString text = pad + u"BEGIN:VEVENT"_s + pad + u"DTSTART:20240111T090000Z\n"_s + pad
                         + u"DTEND:20240111T100000Z\n"_s + pad + u"SUMMARY:T"_s + pad + u"END:VEVENT"_s;
    // The padding before the end marker belongs to the summary line, so it is part of the title.
    QCOMPARE(describe(parse_ical_text(text, NOW, QTimeZone::utc())), QStringList{NINE_TO_TEN + u"T"_s + pad});
    // Cut the end marker short: no block.
    QCOMPARE(parse_ical_text(text.chopped(1), NOW, QTimeZone::utc()).size(), 0);
}

void TestIcalParser::reads_blocks_across_piece_ends_data()
{
    QTest::addColumn<bool>("from_bytes");
    QTest::newRow("text") << false;
    QTest::newRow("bytes") << true;
}

void TestIcalParser::reads_blocks_across_piece_ends()
{
    // The feed is unfolded a piece at a time. Move a block across the end of the first piece one
    // character at a time, so that each marker, fold, line end and surrogate pair of it lies
    // across that end once; then a block longer than several pieces.
    QFETCH(bool, from_bytes);
    const auto parse = [&](const QString& text) {
        return describe(from_bytes ? parse_ical_utf8(text.toUtf8(), NOW, QTimeZone::utc())
                                   : parse_ical_text(text, NOW, QTimeZone::utc()));
    };
    // Packs the awkward cases into one block: line ends of CR LF, CR and LF, folds with a blank
    // and with a tab, folds inside a name, a value and the end marker, characters that take two
    // UTF-16 units, and an escaped comma.
    const QString split_block = u"BEGIN:VEVENT\r\nSUMMARY;LANGUAGE=ja:会議😀\r\n  😀 plan\\, B\r\n"
                                u"DTST\r\n ART:20240111T\r\n\t090000Z\rDTEND:20240111T100000Z\nEND:VEV\r\n ENT\r\n"_s;
    // A plain block behind the split one shows that reading goes on at the right place after the
    // piece end.
    const QString next_block = u"BEGIN:VEVENT\r\nSUMMARY:Next\r\nDTSTART:20240112T090000Z\r\nEND:VEVENT\r\n"_s;
    const QStringList expected{NINE_TO_TEN + u"会議😀 😀 plan, B"_s, u"2024-01-12T09:00:00Z 2024-01-12T10:00:00Z Next"_s};
    // At shift 1 just the block's first character is in the first piece. The length of the raw
    // text is more than enough as the upper limit, because folds and CR LF pairs shrink when
    // undone, so by the last shift the whole block lies before the piece end. PIECE must be
    // greater than the largest shift plus seven, or the padding comes out too short.
    for (qsizetype shift = 1; shift <= split_block.size() + 1; ++shift) {
        // "X-PAD:" and the line feed take seven characters; the block starts `shift` before the end.
        const QString padding = u"X-PAD:"_s + QString(UnfoldedText::PIECE - shift - 7, u'x') + u"\r\n"_s;
        QVERIFY2(parse(padding + split_block + next_block) == expected, qPrintable(u"shift %1"_s.arg(shift)));
    }

    // Near-misses of the end marker all along, once the folds are undone.
    const QString long_description = u"DESCRIPTION:"_s + u"説明 END:VEVEN\r\n "_s.repeated(UnfoldedText::PIECE / 2);
    // Unfolded, each repeat is twelve characters, three of text and nine of the ten in the end
    // marker. PIECE / 2 repeats therefore make about six pieces, with a false start of the marker
    // every twelve characters.
    const QString long_block = u"BEGIN:VEVENT\r\n"_s + long_description
                               + u"\r\nSUMMARY:Long\r\nDTSTART:20240111T090000Z\r\nEND:VEVENT\r\n"_s;
    // The extra parentheses are needed because the macro would take the comma inside the braces as
    // the start of another argument.
    QCOMPARE(parse(long_block + next_block),
             (QStringList{NINE_TO_TEN + u"Long"_s, u"2024-01-12T09:00:00Z 2024-01-12T10:00:00Z Next"_s}));
}

namespace {

// One feed file read at one offset and one moment. A file may appear in several cases.
struct FixtureCase
{
    // The tags are string literals, so the pointer stays good however the case is copied.
    const char* tag;
    QString file;
    // The machine's offset in seconds east of UTC, as in parses_data.
    int offset;
    system_clock::time_point now;
    QStringList expected;
    int error_lines;
};

const system_clock::time_point FEBRUARY_1 = sys_days{2024y / February / 1} + hours{12};
// Chosen before the change to summer time in Europe on Mar 31, 2024, so that one list has
// occurrences on both sides of it.
const system_clock::time_point MARCH_20 = sys_days{2024y / March / 20} + hours{12};

// The one table of expectations for the feed files. reads_fixtures_data turns it into rows and
// every_fixture_has_expectations reads the file names from it, so a case added here serves both.
QList<FixtureCase> fixture_cases()
{
    // Asia/Tokyo and UTC times only, so the machine offset does not matter. The weekly meeting's
    // occurrence of Jan 22 is moved to the 23rd, the daily one skips its excluded days, and the
    // cancelled interview is gone. After the two hours every list covers, the list ends with the
    // tenth start.
    const QStringList google{
        u"2024-01-11T00:30:00Z 2024-01-11T00:45:00Z 朝会"_s,
        u"2024-01-11T05:00:00Z 2024-01-11T06:30:00Z Quarterly planning review with product, design and engineering leads"_s,
        u"2024-01-12T00:30:00Z 2024-01-12T00:45:00Z 朝会"_s,
        u"2024-01-15T00:30:00Z 2024-01-15T00:45:00Z 朝会"_s,
        u"2024-01-15T01:00:00Z 2024-01-15T01:30:00Z 週次定例"_s,
        u"2024-01-16T00:30:00Z 2024-01-16T00:45:00Z 朝会"_s,
        u"2024-01-17T00:30:00Z 2024-01-17T00:45:00Z 朝会"_s,
        u"2024-01-18T00:30:00Z 2024-01-18T00:45:00Z 朝会"_s,
        u"2024-01-19T00:30:00Z 2024-01-19T00:45:00Z 朝会"_s,
        u"2024-01-22T00:30:00Z 2024-01-22T00:45:00Z 朝会"_s,
        u"2024-01-23T06:00:00Z 2024-01-23T06:30:00Z 週次定例（振替）"_s};
    // On Feb 1 the weekly meeting's cancelled Feb 5 is gone.
    const QStringList google_february{u"2024-02-02T00:30:00Z 2024-02-02T00:45:00Z 朝会"_s,
                                      u"2024-02-05T00:30:00Z 2024-02-05T00:45:00Z 朝会"_s,
                                      u"2024-02-06T00:30:00Z 2024-02-06T00:45:00Z 朝会"_s,
                                      u"2024-02-07T00:30:00Z 2024-02-07T00:45:00Z 朝会"_s,
                                      u"2024-02-08T00:30:00Z 2024-02-08T00:45:00Z 朝会"_s,
                                      u"2024-02-09T00:30:00Z 2024-02-09T00:45:00Z 朝会"_s,
                                      u"2024-02-12T00:30:00Z 2024-02-12T00:45:00Z 朝会"_s,
                                      u"2024-02-12T01:00:00Z 2024-02-12T01:30:00Z 週次定例"_s,
                                      u"2024-02-13T00:30:00Z 2024-02-13T00:45:00Z 朝会"_s,
                                      u"2024-02-14T00:30:00Z 2024-02-14T00:45:00Z 朝会"_s};
    // The quoted "(UTC+09:00) ..." zone gives one error line; the Berlin meetings name their zone
    // by its Windows name, so they do not follow the machine, and the team call keeps 09:00
    // local across the change to summer time (Apr 1). The 1on1 lasts its DURATION.
    const QStringList outlook{u"2024-01-11T02:00:00Z 2024-01-11T02:30:00Z 1on1; 評価面談"_s,
                              u"2024-01-12T08:00:00Z 2024-01-12T09:00:00Z Berlin office sync"_s,
                              u"2024-02-01T05:00:00Z 2024-02-01T06:00:00Z 月次報告会"_s,
                              u"2024-03-07T05:00:00Z 2024-03-07T06:00:00Z 月次報告会"_s,
                              u"2024-03-11T08:00:00Z 2024-03-11T08:30:00Z Berlin team call"_s,
                              u"2024-03-25T08:00:00Z 2024-03-25T08:30:00Z Berlin team call"_s,
                              u"2024-04-01T07:00:00Z 2024-04-01T07:30:00Z Berlin team call"_s,
                              u"2024-04-04T05:00:00Z 2024-04-04T06:00:00Z 月次報告会"_s,
                              u"2024-05-02T05:00:00Z 2024-05-02T06:00:00Z 月次報告会"_s,
                              u"2024-06-06T05:00:00Z 2024-06-06T06:00:00Z 月次報告会"_s};
    // The yoga class skips Jan 16 and is moved on Jan 23; in March it keeps 18:30 Paris time
    // across the change to summer time.
    const QStringList icloud{u"2024-01-10T22:00:00Z 2024-01-10T23:30:00Z 成田空港へ出発"_s,
                             u"2024-01-11T16:00:00Z 2024-01-11T17:00:00Z Appel avec l’équipe"_s,
                             u"2024-01-13T18:30:00Z 2024-01-13T20:00:00Z Dîner chez Léa"_s,
                             u"2024-01-23T18:30:00Z 2024-01-23T19:30:00Z Cours de yoga (salle B)"_s,
                             u"2024-01-30T17:30:00Z 2024-01-30T18:30:00Z Cours de yoga"_s,
                             u"2024-02-06T17:30:00Z 2024-02-06T18:30:00Z Cours de yoga"_s,
                             u"2024-02-13T17:30:00Z 2024-02-13T18:30:00Z Cours de yoga"_s,
                             u"2024-02-20T17:30:00Z 2024-02-20T18:30:00Z Cours de yoga"_s,
                             u"2024-02-27T17:30:00Z 2024-02-27T18:30:00Z Cours de yoga"_s,
                             u"2024-03-05T17:30:00Z 2024-03-05T18:30:00Z Cours de yoga"_s};
    // 18:30 in Paris is 17:30 UTC up to the change and 16:30 UTC from Apr 2 on.
    const QStringList icloud_march{u"2024-03-26T17:30:00Z 2024-03-26T18:30:00Z Cours de yoga"_s,
                                   u"2024-04-02T16:30:00Z 2024-04-02T17:30:00Z Cours de yoga"_s,
                                   u"2024-04-09T16:30:00Z 2024-04-09T17:30:00Z Cours de yoga"_s,
                                   u"2024-04-16T16:30:00Z 2024-04-16T17:30:00Z Cours de yoga"_s,
                                   u"2024-04-23T16:30:00Z 2024-04-23T17:30:00Z Cours de yoga"_s,
                                   u"2024-04-30T16:30:00Z 2024-04-30T17:30:00Z Cours de yoga"_s,
                                   u"2024-05-07T16:30:00Z 2024-05-07T17:30:00Z Cours de yoga"_s,
                                   u"2024-05-14T16:30:00Z 2024-05-14T17:30:00Z Cours de yoga"_s,
                                   u"2024-05-21T16:30:00Z 2024-05-21T17:30:00Z Cours de yoga"_s,
                                   u"2024-05-28T16:30:00Z 2024-05-28T17:30:00Z Cours de yoga"_s};
    // Where a file appears at two offsets, both rows share one list, which shows that the
    // machine's zone has no part in the result. The holidays are all-day entries, so the expected
    // list is empty and no error line is written.
    return {
        {"google at offset 0", u"feed_google.ics"_s, 0, NOW, google, 0},
        {"google at offset -5", u"feed_google.ics"_s, -5 * HOUR, NOW, google, 0},
        {"google in February", u"feed_google.ics"_s, 0, FEBRUARY_1, google_february, 0},
        {"outlook at offset 0", u"feed_outlook.ics"_s, 0, NOW, outlook, 1},
        {"outlook at offset +9", u"feed_outlook.ics"_s, 9 * HOUR, NOW, outlook, 1},
        {"icloud at offset 0", u"feed_icloud.ics"_s, 0, NOW, icloud, 0},
        {"icloud at offset -5", u"feed_icloud.ics"_s, -5 * HOUR, NOW, icloud, 0},
        {"icloud in March", u"feed_icloud.ics"_s, 0, MARCH_20, icloud_march, 0},
        {"all-day holidays", u"feed_holidays_ja.ics"_s, 9 * HOUR, NOW, {}, 0},
    };
}

} // namespace

void TestIcalParser::reads_fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("offset");
    // QFETCH in reads_fixtures must name exactly this type, since Qt Test checks it against the
    // column at run time.
    QTest::addColumn<system_clock::time_point>("now");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("error_lines");
    // The loop keeps the returned list alive until it ends, and the rows take copies of the
    // values.
    for (const FixtureCase& row : fixture_cases())
        QTest::newRow(row.tag) << row.file << row.offset << row.now << row.expected << row.error_lines;
}

void TestIcalParser::reads_fixtures()
{
    QFETCH(QString, file);
    QFETCH(int, offset);
    QFETCH(system_clock::time_point, now);
    QFETCH(QStringList, expected);
    QFETCH(int, error_lines);

    // VELTRINO_TEST_DATA must expand to a string literal, as QStringLiteral accepts nothing else.
    QFile feed(QStringLiteral(VELTRINO_TEST_DATA) + u'/' + file);
    // Opened without QIODevice::Text, so the file's line ends reach the parser unchanged on each
    // platform.
    QVERIFY2(feed.open(QIODevice::ReadOnly), qPrintable(feed.fileName()));
    const QByteArray bytes = feed.readAll();
    // The text path gets the file decoded from UTF-8, the run further down gets the raw bytes, and
    // both must give the same events and lines.
    const Outcome outcome = parse_capturing(QString::fromUtf8(bytes), now, QTimeZone(offset));
    QCOMPARE(describe(outcome.events), expected);
    QCOMPARE(outcome.diagnostics.size(), error_lines);
    const Outcome from_bytes = parse_capturing(bytes, now, QTimeZone(offset));
    QCOMPARE(describe(from_bytes.events), expected);
    QCOMPARE(from_bytes.diagnostics, outcome.diagnostics);
}

void TestIcalParser::every_fixture_has_expectations()
{
    // A feed file added without rows above would otherwise go unchecked.
    QStringList covered;
    for (const FixtureCase& row : fixture_cases())
        covered << row.file;
    // Files are found by this name pattern, so a new feed has to be called feed_*.ics to be
    // noticed here.
    const QStringList present = QDir(QStringLiteral(VELTRINO_TEST_DATA)).entryList({u"feed_*.ics"_s}, QDir::Files);
    // A wrong or empty directory gives an empty list, and the loop below would then pass without
    // checking a thing.
    QVERIFY(!present.isEmpty());
    for (const QString& file : present)
        QVERIFY2(covered.contains(file), qPrintable(file));
}

// A list this long can show a sort that is stable for a few items but not for many.
void TestIcalParser::keeps_text_order_among_many_equal_starts()
{
    // 20,000 events in 100 start slots; each slot must hold its events in the order of the text.
    const QDateTime base(QDate(2024, 1, 11), QTime(9, 0), Qt::UTC);
    QString feed;
    for (int i = 0; i < 20000; ++i) {
        // The slot is (19999 - i) % 100 minutes after 09:00. Event 0 falls in the last slot at
        // 10:39, event 99 in the first at 09:00, and event 100 in the last again, so the text is
        // far from sorted and each slot gets 200 events.
        const QString start = base.addSecs((19999 - i) % 100 * 60).toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
        feed += u"BEGIN:VEVENT\r\nSUMMARY:%1\r\nDTSTART:%2\r\nEND:VEVENT\r\n"_s.arg(i).arg(start);
    }
    const QList<CalendarEvent> events = parse_ical_text(feed, NOW, QTimeZone::utc());
    QCOMPARE(events.size(), 20000);
    // Event 99 is the first in the text with slot 0: 19999 - 99 is 19900, which leaves no
    // remainder.
    QCOMPARE(events.front().title, u"99"_s);
    QCOMPARE(events.front().start, sys_days{2024y / January / 11} + hours{9});
    // The last slot holds events 0, 100, 200 and so on, and 19900 is the last of them in the text.
    QCOMPARE(events.back().title, u"19900"_s);
    // Comparing neighbours is enough: once the starts do not decrease, equal starts stand side by
    // side, and rising numbers between neighbours mean that the whole slot is in order.
    for (qsizetype i = 1; i < events.size(); ++i) {
        const CalendarEvent& previous = events[i - 1];
        const CalendarEvent& current = events[i];
        QVERIFY(previous.start <= current.start);
        // The titles are the events' numbers in the text. They are compared as numbers because as
        // strings "1000" would come before "99".
        if (previous.start == current.start)
            QVERIFY(previous.title.toInt() < current.title.toInt());
    }
}

// Makes a main() without an application object, which is enough as these tests need no event loop.
// The .moc include after it is needed because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_APPLESS_MAIN(TestIcalParser)
#include "tst_ical_parser.moc"
