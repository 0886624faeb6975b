/*
 * Checks how recurring calendar events are expanded by parse_ical_text, using small iCalendar
 * feeds built from strings. Each test wraps VEVENT blocks into a feed, parses it at a fixed
 * instant with a given machine zone, and compares the events it gets back, as text or as limits on
 * their number, order and time. The cases go from the RFC examples through exclusions, overrides,
 * cancellations and summer time to a list that ages between two fetches and to series with huge
 * numbers of occurrences. No test depends on the real clock, as the current time is passed in;
 * only the time measurements read a timer.
 */
#include "calendar/countdown_lines.h"
#include "calendar/event_series.h"
#include "calendar/ical_parser.h"
#include "support/stdout_capture.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

// Qt Test runs each private slot as a test, except that a slot whose name ends in _data fills the
// table for the slot of the same name without that ending. That slot then runs once per row and
// reads its columns with QFETCH, so column names and types must agree in both. A renamed test
// needs its _data slot renamed with it. The last slot has no table and runs once.
class TestRecurrence : public QObject
{
    Q_OBJECT

private slots:
    void rfc_examples_data();
    void rfc_examples();
    void series_in_a_feed_data();
    void series_in_a_feed();
    void keeps_local_time_across_summer_time_data();
    void keeps_local_time_across_summer_time();
    void stays_right_until_the_next_fetch_data();
    void stays_right_until_the_next_fetch();
    void bounds_hostile_series_data();
    void bounds_hostile_series();
    void bounds_a_feed_of_many_series();
};

namespace {

// 2024-01-10 12:00:00 UTC, a Wednesday.
const sys_seconds NOW = sys_days{2024y / January / 10} + hours{12};

// Counts whole seconds since the epoch, so the zone of the given time is already accounted for and
// milliseconds are dropped.
sys_seconds instant(const QDateTime& time)
{
    return sys_seconds{seconds{time.toSecsSinceEpoch()}};
}

// Yields a time in UTC; callers that need wall-clock text convert it with toTimeZone first, as
// walk does.
QDateTime utc(sys_seconds at)
{
    return QDateTime::fromSecsSinceEpoch(at.time_since_epoch().count(), Qt::UTC);
}

// Because the time is in UTC, the text ends in Z, as in "2024-01-10T12:00:00Z". The expected
// strings in the tables are written in exactly this form.
QString iso(sys_seconds at)
{
    return utc(at).toString(Qt::ISODate);
}

// One line per event, as start, end and title with single spaces between them, in the order given.
// Comparing these lines therefore checks times, titles and order together, and a failed comparison
// shows readable text.
QStringList describe(const QList<CalendarEvent>& events)
{
    QStringList lines;
    for (const CalendarEvent& event : events)
        lines << iso(event.start) + u' ' + iso(event.end) + u' ' + event.title;
    return lines;
}

// Each block is the inside of one VEVENT: content lines joined by CRLF, with no CRLF at the end,
// since it is added here. Nothing is escaped or folded, so a block must already be valid iCalendar
// text unless a test wants it broken.
QString calendar(const QStringList& blocks)
{
    QString text = u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"_s;
    for (const QString& block : blocks)
        text += u"BEGIN:VEVENT\r\n"_s + block + u"\r\nEND:VEVENT\r\n"_s;
    return text + u"END:VCALENDAR\r\n"_s;
}

// Local starts "yyyyMMddTHHmm" in the given wall-clock form: `month` "199709", days, time "0900".
QStringList on(const QString& month, std::initializer_list<int> days, const QString& time = u"0900"_s)
{
    // Days are padded to two digits, so day 2 of "199709" becomes "19970902T0900". There are no
    // seconds, which matches the format walk writes; the two must change together.
    QStringList starts;
    for (const int d : days)
        starts << month + u"%1T"_s.arg(d, 2, 10, QChar(u'0')) + time;
    return starts;
}

// Like on, for a run of days with both ends included: from 2 to 11 gives ten starts. The last day
// is not checked against the length of the month, so callers pass 28, 30 or 31 themselves.
QStringList from_to(const QString& month, int first, int last, const QString& time = u"0900"_s)
{
    QStringList starts;
    for (int d = first; d <= last; ++d)
        starts << month + u"%1T"_s.arg(d, 2, 10, QChar(u'0')) + time;
    return starts;
}

// Every occurrence a series gives from `from` on, up to `wanted` of them, as local starts in
// `zone`. Each parse yields what the countdown needs next; the walk goes on from the last start
// found, so that the series is also entered at many points after its first day.
QStringList walk(const QString& feed, sys_seconds from, int wanted, const QTimeZone& zone)
{
    QStringList starts;
    std::optional<sys_seconds> last = from - seconds{1}; // not those still running at `from`
    sys_seconds now = from;
    while (starts.size() < wanted) {
        // The machine zone is UTC here whatever `zone` is, so a series gets its local time from
        // the TZID in the feed alone, and `zone` only shapes the text returned.
        const QList<CalendarEvent> events = parse_ical_text(feed, now, QTimeZone::utc());
        bool advanced = false;
        for (const CalendarEvent& event : events) {
            // Parsing again at the last start can return that occurrence once more, as it may
            // still be running, along with older ones that overlap it. Taking only later starts
            // keeps each one from being listed twice; it also means that two events with the same
            // start count as one.
            if (last && event.start <= *last)
                continue;
            starts << utc(event.start).toTimeZone(zone).toString(u"yyyyMMdd'T'HHmm"_s);
            last = event.start;
            advanced = true;
            if (starts.size() == wanted)
                break;
        }
        // A parse that brings nothing new means the series is over. Without this exit the loop
        // would parse at the same instant forever whenever fewer than `wanted` occurrences exist.
        if (!advanced)
            break;
        // Each further round begins at a start already listed, so `now` moves forward strictly and
        // the loop ends.
        now = *last;
    }
    return starts;
}

} // namespace

void TestRecurrence::rfc_examples_data()
{
    // The recurrence examples of RFC 5545 section 3.8.5.3, in New York time as there; the rule
    // lines and dates as the RFC gives them. Rules without an end are checked for the dates the
    // RFC lists.
    QTest::addColumn<QString>("start");
    // May hold several content lines joined by CRLF, such as an EXDATE followed by an RRULE; the
    // test puts it after DTSTART and DURATION.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("expected");

    const QString m97 = u"199709"_s;
    QTest::newRow("daily for 10") << u"19970902T090000"_s << u"RRULE:FREQ=DAILY;COUNT=10"_s << from_to(m97, 2, 11);
    // Midnight UTC on December 24 is 19:00 on December 23 in New York, so the 09:00 occurrence of
    // the 23rd is the last one.
    QTest::newRow("daily until December 24") << u"19970902T090000"_s << u"RRULE:FREQ=DAILY;UNTIL=19971224T000000Z"_s
                                             << from_to(m97, 2, 30) + from_to(u"199710"_s, 1, 31)
                                                    + from_to(u"199711"_s, 1, 30) + from_to(u"199712"_s, 1, 23);
    QTest::newRow("every other day") << u"19970902T090000"_s << u"RRULE:FREQ=DAILY;INTERVAL=2"_s
                                     << on(m97, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30})
                                            + on(u"199710"_s, {2, 4, 6, 8, 10, 12});
    QTest::newRow("every 10 days, 5 times") << u"19970902T090000"_s << u"RRULE:FREQ=DAILY;INTERVAL=10;COUNT=5"_s
                                            << on(m97, {2, 12, 22}) + on(u"199710"_s, {2, 12});
    // UNTIL is inclusive: 14:00 UTC is 09:00 in New York in January, exactly the start on January
    // 31, 2000, which therefore belongs to the series. The next row must give the same 93 starts
    // from a daily rule, where BYMONTH filters days instead of a yearly rule being spread over
    // them.
    QTest::newRow("every day in January for 3 years, yearly")
        << u"19980101T090000"_s << u"RRULE:FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA"_s
        << from_to(u"199801"_s, 1, 31) + from_to(u"199901"_s, 1, 31) + from_to(u"200001"_s, 1, 31);
    QTest::newRow("every day in January for 3 years, daily")
        << u"19980101T090000"_s << u"RRULE:FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1"_s
        << from_to(u"199801"_s, 1, 31) + from_to(u"199901"_s, 1, 31) + from_to(u"200001"_s, 1, 31);
    QTest::newRow("weekly for 10") << u"19970902T090000"_s << u"RRULE:FREQ=WEEKLY;COUNT=10"_s
                                   << on(m97, {2, 9, 16, 23, 30}) + on(u"199710"_s, {7, 14, 21, 28})
                                          + on(u"199711"_s, {4});
    QTest::newRow("weekly until December 24")
        << u"19970902T090000"_s << u"RRULE:FREQ=WEEKLY;UNTIL=19971224T000000Z"_s
        << on(m97, {2, 9, 16, 23, 30}) + on(u"199710"_s, {7, 14, 21, 28}) + on(u"199711"_s, {4, 11, 18, 25})
               + on(u"199712"_s, {2, 9, 16, 23});
    QTest::newRow("every other week") << u"19970902T090000"_s << u"RRULE:FREQ=WEEKLY;INTERVAL=2;WKST=SU"_s
                                      << on(m97, {2, 16, 30}) + on(u"199710"_s, {14, 28}) + on(u"199711"_s, {11, 25})
                                             + on(u"199712"_s, {9, 23}) + on(u"199801"_s, {6, 20})
                                             + on(u"199802"_s, {3, 17});
    // The UNTIL is 20:00 on October 6 in New York, so Tuesday the 7th at 09:00 is already out and
    // the tenth and last start is Thursday, October 2. The next row reaches the same ten by COUNT.
    QTest::newRow("Tuesday and Thursday for five weeks, until")
        << u"19970902T090000"_s << u"RRULE:FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH"_s
        << on(m97, {2, 4, 9, 11, 16, 18, 23, 25, 30}) + on(u"199710"_s, {2});
    QTest::newRow("Tuesday and Thursday for five weeks, count")
        << u"19970902T090000"_s << u"RRULE:FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH"_s
        << on(m97, {2, 4, 9, 11, 16, 18, 23, 25, 30}) + on(u"199710"_s, {2});
    // The last active week begins on Sunday, December 21. Its Monday is kept, while Wednesday the
    // 24th at 09:00 lies after UNTIL, which leaves the 22nd alone.
    QTest::newRow("every other week on Monday, Wednesday, Friday")
        << u"19970901T090000"_s << u"RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR"_s
        << on(m97, {1, 3, 5, 15, 17, 19, 29}) + on(u"199710"_s, {1, 3, 13, 15, 17, 27, 29, 31})
               + on(u"199711"_s, {10, 12, 14, 24, 26, 28}) + on(u"199712"_s, {8, 10, 12, 22});
    QTest::newRow("every other week on Tuesday and Thursday, 8 times")
        << u"19970902T090000"_s << u"RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH"_s
        << on(m97, {2, 4, 16, 18, 30}) + on(u"199710"_s, {2, 14, 16});
    QTest::newRow("first Friday, 10 times")
        << u"19970905T090000"_s << u"RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1FR"_s
        << on(m97, {5}) + on(u"199710"_s, {3}) + on(u"199711"_s, {7}) + on(u"199712"_s, {5}) + on(u"199801"_s, {2})
               + on(u"199802"_s, {6}) + on(u"199803"_s, {6}) + on(u"199804"_s, {3}) + on(u"199805"_s, {1})
               + on(u"199806"_s, {5});
    QTest::newRow("first Friday until December 24")
        << u"19970905T090000"_s << u"RRULE:FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR"_s
        << on(m97, {5}) + on(u"199710"_s, {3}) + on(u"199711"_s, {7}) + on(u"199712"_s, {5});
    QTest::newRow("every other month, first and last Sunday")
        << u"19970907T090000"_s << u"RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU"_s
        << on(m97, {7, 28}) + on(u"199711"_s, {2, 30}) + on(u"199801"_s, {4, 25}) + on(u"199803"_s, {1, 29})
               + on(u"199805"_s, {3, 31});
    QTest::newRow("second-to-last Monday, 6 months")
        << u"19970922T090000"_s << u"RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO"_s
        << on(m97, {22}) + on(u"199710"_s, {20}) + on(u"199711"_s, {17}) + on(u"199712"_s, {22}) + on(u"199801"_s, {19})
               + on(u"199802"_s, {16});
    QTest::newRow("third-to-last day of the month")
        << u"19970928T090000"_s << u"RRULE:FREQ=MONTHLY;BYMONTHDAY=-3"_s
        << on(m97, {28}) + on(u"199710"_s, {29}) + on(u"199711"_s, {28}) + on(u"199712"_s, {29}) + on(u"199801"_s, {29})
               + on(u"199802"_s, {26});
    QTest::newRow("2nd and 15th, 10 times") << u"19970902T090000"_s << u"RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15"_s
                                            << on(m97, {2, 15}) + on(u"199710"_s, {2, 15}) + on(u"199711"_s, {2, 15})
                                                   + on(u"199712"_s, {2, 15}) + on(u"199801"_s, {2, 15});
    // The series starts on September 30, so September 1 lies before it and neither appears nor
    // uses up any of the COUNT. The ten thus run from September 30 to February 1.
    QTest::newRow("first and last day, 10 times")
        << u"19970930T090000"_s << u"RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1"_s
        << on(m97, {30}) + on(u"199710"_s, {1, 31}) + on(u"199711"_s, {1, 30}) + on(u"199712"_s, {1, 31})
               + on(u"199801"_s, {1, 31}) + on(u"199802"_s, {1});
    // Eighteen months after September 1997 is March 1999. September takes six of the ten starts,
    // so March stops at the 13th although the rule also names the 14th and 15th.
    QTest::newRow("every 18 months, 10th to 15th")
        << u"19970910T090000"_s << u"RRULE:FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15"_s
        << from_to(m97, 10, 15) + from_to(u"199903"_s, 10, 13);
    QTest::newRow("every Tuesday, every other month")
        << u"19970902T090000"_s << u"RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=TU"_s
        << on(m97, {2, 9, 16, 23, 30}) + on(u"199711"_s, {4, 11, 18, 25}) + on(u"199801"_s, {6, 13, 20, 27})
               + on(u"199803"_s, {3, 10, 17, 24, 31});
    QTest::newRow("June and July, 10 times")
        << u"19970610T090000"_s << u"RRULE:FREQ=YEARLY;COUNT=10;BYMONTH=6,7"_s
        << on(u"199706"_s, {10}) + on(u"199707"_s, {10}) + on(u"199806"_s, {10}) + on(u"199807"_s, {10})
               + on(u"199906"_s, {10}) + on(u"199907"_s, {10}) + on(u"200006"_s, {10}) + on(u"200007"_s, {10})
               + on(u"200106"_s, {10}) + on(u"200107"_s, {10});
    // January and February 1997 lie before the start, so the first year gives one occurrence and
    // 1999, 2001 and 2003 give three each: ten in all.
    QTest::newRow("every other year in January to March")
        << u"19970310T090000"_s << u"RRULE:FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3"_s
        << on(u"199703"_s, {10}) + on(u"199901"_s, {10}) + on(u"199902"_s, {10}) + on(u"199903"_s, {10})
               + on(u"200101"_s, {10}) + on(u"200102"_s, {10}) + on(u"200103"_s, {10}) + on(u"200301"_s, {10})
               + on(u"200302"_s, {10}) + on(u"200303"_s, {10});
    // Leap years move the later dates: day 100 is April 10 in 1997 but April 9 in 2000, and day
    // 200 is July 19 and July 18.
    QTest::newRow("every third year, days 1, 100 and 200")
        << u"19970101T090000"_s << u"RRULE:FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200"_s
        << on(u"199701"_s, {1}) + on(u"199704"_s, {10}) + on(u"199707"_s, {19}) + on(u"200001"_s, {1})
               + on(u"200004"_s, {9}) + on(u"200007"_s, {18}) + on(u"200301"_s, {1}) + on(u"200304"_s, {10})
               + on(u"200307"_s, {19}) + on(u"200601"_s, {1});
    QTest::newRow("20th Monday of the year") << u"19970519T090000"_s << u"RRULE:FREQ=YEARLY;BYDAY=20MO"_s
                                             << on(u"199705"_s, {19}) + on(u"199805"_s, {18}) + on(u"199905"_s, {17});
    // Week 1 is the first week with at least four days in the year. In 1999 January 1 is a Friday,
    // so week 1 begins on January 4 and the Monday of week 20 is May 17; in 1998 week 1 begins on
    // December 29, 1997, which gives May 11.
    QTest::newRow("Monday of week 20") << u"19970512T090000"_s << u"RRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO"_s
                                       << on(u"199705"_s, {12}) + on(u"199805"_s, {11}) + on(u"199905"_s, {17});
    QTest::newRow("every Thursday in March")
        << u"19970313T090000"_s << u"RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=TH"_s
        << on(u"199703"_s, {13, 20, 27}) + on(u"199803"_s, {5, 12, 19, 26}) + on(u"199903"_s, {4, 11, 18, 25});
    QTest::newRow("every Thursday in June, July, August")
        << u"19970605T090000"_s << u"RRULE:FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8"_s
        << on(u"199706"_s, {5, 12, 19, 26}) + on(u"199707"_s, {3, 10, 17, 24, 31}) + on(u"199708"_s, {7, 14, 21, 28})
               + on(u"199806"_s, {4, 11, 18, 25}) + on(u"199807"_s, {2, 9, 16, 23, 30})
               + on(u"199808"_s, {6, 13, 20, 27}) + on(u"199906"_s, {3, 10, 17, 24})
               + on(u"199907"_s, {1, 8, 15, 22, 29}) + on(u"199908"_s, {5, 12, 19, 26});
    // The start is a Tuesday that the rule does not match, and the EXDATE takes it out, so the
    // expected list begins with the first Friday the 13th, in February 1998. BYDAY and BYMONTHDAY
    // must both hold for a day to count.
    QTest::newRow("every Friday the 13th")
        << u"19970902T090000"_s
        << u"EXDATE;TZID=America/New_York:19970902T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13"_s
        << on(u"199802"_s, {13}) + on(u"199803"_s, {13}) + on(u"199811"_s, {13}) + on(u"199908"_s, {13})
               + on(u"200010"_s, {13});
    QTest::newRow("first Saturday after the first Sunday")
        << u"19970913T090000"_s << u"RRULE:FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13"_s
        << on(m97, {13}) + on(u"199710"_s, {11}) + on(u"199711"_s, {8}) + on(u"199712"_s, {13}) + on(u"199801"_s, {10})
               + on(u"199802"_s, {7}) + on(u"199803"_s, {7}) + on(u"199804"_s, {11}) + on(u"199805"_s, {9})
               + on(u"199806"_s, {13});
    QTest::newRow("US presidential election day")
        << u"19961105T090000"_s << u"RRULE:FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8"_s
        << on(u"199611"_s, {5}) + on(u"200011"_s, {7}) + on(u"200411"_s, {2});
    // BYSETPOS picks from the sorted matches of a month, not per weekday. October 1997 has
    // Wednesday 1, Thursday 2, Tuesday 7, so the third is the 7th; November has 4, 5, 6, so it is
    // the 6th.
    QTest::newRow("third Tuesday, Wednesday or Thursday, 3 months")
        << u"19970904T090000"_s << u"RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3"_s
        << on(m97, {4}) + on(u"199710"_s, {7}) + on(u"199711"_s, {6});
    QTest::newRow("second-to-last weekday")
        << u"19970929T090000"_s << u"RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2"_s
        << on(m97, {29}) + on(u"199710"_s, {30}) + on(u"199711"_s, {27}) + on(u"199712"_s, {30}) + on(u"199801"_s, {29})
               + on(u"199802"_s, {26}) + on(u"199803"_s, {30});
    // The RFC lists 09:00, 12:00 and 15:00 here, reading its UNTIL of 17:00 UTC as a local time;
    // compared as the instant it is (13:00 in New York), the series ends at 12:00.
    QTest::newRow("every 3 hours until an instant")
        << u"19970902T090000"_s << u"RRULE:FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000Z"_s
        << QStringList{u"19970902T0900"_s, u"19970902T1200"_s};
    QTest::newRow("every 15 minutes, 6 times") << u"19970902T090000"_s << u"RRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=6"_s
                                               << QStringList{u"19970902T0900"_s,
                                                              u"19970902T0915"_s,
                                                              u"19970902T0930"_s,
                                                              u"19970902T0945"_s,
                                                              u"19970902T1000"_s,
                                                              u"19970902T1015"_s};
    QTest::newRow("every hour and a half, 4 times")
        << u"19970902T090000"_s << u"RRULE:FREQ=MINUTELY;INTERVAL=90;COUNT=4"_s
        << QStringList{u"19970902T0900"_s, u"19970902T1030"_s, u"19970902T1200"_s, u"19970902T1330"_s};
    // Two days of eight hours with three starts each, 48 in all. The two rows below must both give
    // this list: the daily rule multiplies each day by its hours and minutes, while the minutely
    // rule steps by 20 minutes and drops the hours not named. The jump from 16:40 to 09:00 the
    // next day shows that the night is skipped.
    QStringList every_20_minutes;
    for (const int day : {2, 3})
        for (int hour = 9; hour <= 16; ++hour)
            for (const int minute : {0, 20, 40})
                every_20_minutes << u"199709%1T%2%3"_s.arg(day, 2, 10, QChar(u'0'))
                                        .arg(hour, 2, 10, QChar(u'0'))
                                        .arg(minute, 2, 10, QChar(u'0'));
    QTest::newRow("every 20 minutes 9:00 to 16:40, daily")
        << u"19970902T090000"_s << u"RRULE:FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40"_s
        << every_20_minutes;
    QTest::newRow("every 20 minutes 9:00 to 16:40, minutely")
        << u"19970902T090000"_s << u"RRULE:FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16"_s
        << every_20_minutes;
    // August 5, 1997 is a Tuesday. With weeks from Monday, Sunday the 10th is still in its week,
    // and the next active week holds the 19th and 24th. In the next row weeks begin on Sunday, so
    // the first week's Sunday is the 3rd, before the start; the 17th and 19th follow two weeks on,
    // then the 31st.
    QTest::newRow("week starting Monday")
        << u"19970805T090000"_s << u"RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO"_s
        << on(u"199708"_s, {5, 10, 19, 24});
    QTest::newRow("week starting Sunday")
        << u"19970805T090000"_s << u"RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU"_s
        << on(u"199708"_s, {5, 17, 19, 31});
    // February has no 30th; that date is neither moved to another day nor counted, so five
    // occurrences reach March 30.
    QTest::newRow("invalid dates are skipped")
        << u"20070115T090000"_s << u"RRULE:FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5"_s
        << on(u"200701"_s, {15, 30}) + on(u"200702"_s, {15}) + on(u"200703"_s, {15, 30});
    // An added date may lie before DTSTART: 08:30 on July 14 comes ahead of the series' own start
    // at 12:30. RDATE is given both on repeated lines and as a comma list.
    QTest::newRow("added dates")
        << u"19970714T123000"_s
        << u"RDATE;TZID=America/New_York:19970714T083000\r\nRDATE;TZID=America/New_York:19970715T083000,19970716T083000"_s
        << QStringList{u"19970714T0830"_s, u"19970714T1230"_s, u"19970715T0830"_s, u"19970716T0830"_s};
}

void TestRecurrence::rfc_examples()
{
    QFETCH(QString, start);
    QFETCH(QString, lines);
    QFETCH(QStringList, expected);
    const QTimeZone new_york("America/New_York");
    // The zone must be known to the system, or the local starts compared below would mean nothing.
    QVERIFY(new_york.isValid());
    const QString feed
        = calendar({u"SUMMARY:S\r\nDTSTART;TZID=America/New_York:"_s + start + u"\r\nDURATION:PT1H\r\n"_s + lines});
    // Once from before the first occurrence, entering the series anew after each run of
    // occurrences found, and a second time after its first two are over.
    const sys_seconds before = sys_days{1996y / January / 1};
    // January 1996 lies before every start in the table, the earliest being in November 1996. The
    // walk asks for one occurrence more than listed, and mid cuts the result to the listed length,
    // so rules without an end are compared on the listed dates only.
    QCOMPARE(walk(feed, before, static_cast<int>(expected.size()) + 1, new_york).mid(0, expected.size()), expected);
    // For lists shorter than three the last start stands in. The row ending at 12:00 has two, so
    // it is entered at 11:59 and must give 12:00 alone.
    const QDateTime third = QDateTime::fromString(expected.value(2, expected.last()), u"yyyyMMdd'T'HHmm"_s);
    const sys_seconds later = instant(QDateTime(third.date(), third.time(), new_york)) - minutes{1};
    const QStringList tail = expected.size() > 2 ? expected.mid(2) : QStringList{expected.last()};
    // Entering late must not restart COUNT: a daily series of ten entered just before its third
    // start has eight left. Earlier occurrences that are still running, as with hour-long events
    // every 15 minutes, are dropped by walk.
    QCOMPARE(walk(feed, later, static_cast<int>(tail.size()), new_york), tail);
}

// All rows are parsed at NOW with a machine zone of UTC+9. The expected lines are in the order of
// the result, and error_lines is the number of lines the parse writes to standard output.
void TestRecurrence::series_in_a_feed_data()
{
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("error_lines");

    // Mondays 8, 15, 22 and 29 January at 10:00 UTC. The first is over at NOW but still uses one
    // of the COUNT, which leaves the three lines below.
    const QString weekly = u"UID:w\r\nSUMMARY:Weekly\r\nDTSTART:20240108T100000Z\r\nDTEND:20240108T110000Z\r\n"
                           u"RRULE:FREQ=WEEKLY;COUNT=4"_s;
    const QString jan15 = u"2024-01-15T10:00:00Z 2024-01-15T11:00:00Z Weekly"_s;
    const QString jan22 = u"2024-01-22T10:00:00Z 2024-01-22T11:00:00Z Weekly"_s;
    const QString jan29 = u"2024-01-29T10:00:00Z 2024-01-29T11:00:00Z Weekly"_s;

    QTest::newRow("series begun before now") << QStringList{weekly} << QStringList{jan15, jan22, jan29} << 0;
    // 19:00 in Tokyo is 10:00 UTC, so exclusions are matched as instants, whatever zone they are
    // written in.
    QTest::newRow("exclusions on two lines, UTC and zoned")
        << QStringList{weekly + u"\r\nEXDATE:20240115T100000Z\r\nEXDATE;TZID=Asia/Tokyo:20240122T190000"_s}
        << QStringList{jan29} << 0;
    QTest::newRow("exclusions as one list")
        << QStringList{weekly + u"\r\nEXDATE:20240115T100000Z,20240129T100000Z"_s} << QStringList{jan22} << 0;
    // An exclusion given as a bare date removes the timed occurrence on that day.
    QTest::newRow("exclusion of a date") << QStringList{weekly + u"\r\nEXDATE;VALUE=DATE:20240122"_s}
                                         << QStringList{jan15, jan29} << 0;
    // RECURRENCE-ID names the original start being replaced, not the new one; together with the
    // UID it finds the occurrence of January 22. The next two rows show that the replacement works
    // whether it stands before or after its series.
    const QString moved = u"UID:w\r\nRECURRENCE-ID:20240122T100000Z\r\nSUMMARY:Moved\r\n"
                          u"DTSTART:20240123T140000Z\r\nDTEND:20240123T150000Z"_s;
    const QString moved_line = u"2024-01-23T14:00:00Z 2024-01-23T15:00:00Z Moved"_s;
    QTest::newRow("override after its series")
        << QStringList{weekly, moved} << QStringList{jan15, moved_line, jan29} << 0;
    QTest::newRow("override before its series")
        << QStringList{moved, weekly} << QStringList{jan15, moved_line, jan29} << 0;
    // With another UID the block is an event of its own: it is listed, but the occurrence of
    // January 22 stays as well.
    QTest::newRow("override of another series stays")
        << QStringList{weekly, QString(moved).replace(u"UID:w"_s, u"UID:other"_s)}
        << QStringList{jan15, jan22, moved_line, jan29} << 0;
    // The replacement is on January 9 and so over at NOW, but it must still remove January 29.
    // Dropping past events before overrides are applied would bring that occurrence back.
    QTest::newRow("override moved into the past still replaces")
        << QStringList{weekly,
                       u"UID:w\r\nRECURRENCE-ID:20240129T100000Z\r\nSUMMARY:Early\r\nDTSTART:20240109T100000Z"_s}
        << QStringList{jan15, jan22} << 0;
    // 11:00 in Berlin is 10:00 UTC in January, so this names the occurrence of the 15th. A
    // cancelled override removes its occurrence and adds nothing itself.
    QTest::newRow("cancelled occurrence")
        << QStringList{weekly,
                       u"UID:w\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240115T110000\r\nSTATUS:CANCELLED\r\n"
                       u"DTSTART;TZID=Europe/Berlin:20240115T110000"_s}
        << QStringList{jan22, jan29} << 0;
    QTest::newRow("cancelled series") << QStringList{weekly + u"\r\nSTATUS:CANCELLED"_s} << QStringList{} << 0;
    QTest::newRow("cancelled single event")
        << QStringList{u"SUMMARY:Off\r\nSTATUS:CANCELLED\r\nDTSTART:20240111T090000Z"_s} << QStringList{} << 0;
    // The event has neither DTEND nor DURATION of its own and lasts the default hour. Were the
    // lines of the nested alarm applied to it, it would end at 09:05 or vanish as cancelled.
    QTest::newRow("an alarm's status and duration are its own")
        << QStringList{u"SUMMARY:On\r\nDTSTART:20240111T090000Z\r\nBEGIN:VALARM\r\nSTATUS:CANCELLED\r\n"
                       u"DURATION:PT5M\r\nEND:VALARM"_s}
        << QStringList{u"2024-01-11T09:00:00Z 2024-01-11T10:00:00Z On"_s} << 0;
    QTest::newRow("duration of a single event")
        << QStringList{u"SUMMARY:D\r\nDTSTART:20240111T090000Z\r\nDURATION:P1DT2H30M"_s}
        << QStringList{u"2024-01-11T09:00:00Z 2024-01-12T11:30:00Z D"_s} << 0;
    // Eleven daily occurrences end on January 11. That of January 10 runs from 11:00 to 13:00 and
    // is listed because it has not ended at 12:00, though it has begun.
    QTest::newRow("duration of a series, running now")
        << QStringList{u"SUMMARY:R\r\nDTSTART:20240101T110000Z\r\nDURATION:PT2H\r\nRRULE:FREQ=DAILY;COUNT=11"_s}
        << QStringList{u"2024-01-10T11:00:00Z 2024-01-10T13:00:00Z R"_s,
                       u"2024-01-11T11:00:00Z 2024-01-11T13:00:00Z R"_s}
        << 0;
    // An added date-time takes the length of the event, here 30 minutes. A period brings its own,
    // either as an end (three hours) or as a duration (15 minutes).
    QTest::newRow("added date-times and periods")
        << QStringList{u"SUMMARY:P\r\nDTSTART:20240111T090000Z\r\nDTEND:20240111T093000Z\r\n"
                       u"RDATE:20240112T090000Z\r\nRDATE;VALUE=PERIOD:20240113T090000Z/20240113T120000Z,"
                       u"20240114T090000Z/PT15M"_s}
        << QStringList{u"2024-01-11T09:00:00Z 2024-01-11T09:30:00Z P"_s,
                       u"2024-01-12T09:00:00Z 2024-01-12T09:30:00Z P"_s,
                       u"2024-01-13T09:00:00Z 2024-01-13T12:00:00Z P"_s,
                       u"2024-01-14T09:00:00Z 2024-01-14T09:15:00Z P"_s}
        << 0;
    // The two failing rows differ: a refused rule costs only the repetition, and the event keeps
    // its first occurrence, while an impossible EXDATE in the next row drops the whole block.
    // Either way one line is written and the other block is unaffected.
    QTest::newRow("a rule libical refuses leaves the first occurrence")
        << QStringList{u"SUMMARY:Bad\r\nDTSTART:20240111T090000Z\r\nRRULE:FREQ=FORTNIGHTLY"_s,
                       u"SUMMARY:Good\r\nDTSTART:20240111T080000Z"_s}
        << QStringList{u"2024-01-11T08:00:00Z 2024-01-11T09:00:00Z Good"_s,
                       u"2024-01-11T09:00:00Z 2024-01-11T10:00:00Z Bad"_s}
        << 1;
    QTest::newRow("an impossible excluded date drops its block alone")
        << QStringList{weekly + u"\r\nEXDATE:20241315T100000Z"_s, u"SUMMARY:Good\r\nDTSTART:20240111T080000Z"_s}
        << QStringList{u"2024-01-11T08:00:00Z 2024-01-11T09:00:00Z Good"_s} << 1;
    // 09:00 at UTC+9 is midnight UTC, so the second start equals UNTIL and is included. Read as
    // local midnight, UNTIL would cut it off and leave one occurrence.
    QTest::newRow("UNTIL as an instant, floating start in the machine's zone (UTC+9)")
        << QStringList{u"SUMMARY:F\r\nDTSTART:20240111T090000\r\nRRULE:FREQ=DAILY;UNTIL=20240112T000000Z"_s}
        << QStringList{u"2024-01-11T00:00:00Z 2024-01-11T01:00:00Z F"_s,
                       u"2024-01-12T00:00:00Z 2024-01-12T01:00:00Z F"_s}
        << 0;
    // Sorting by start must be stable: A, Weekly and B share 10:00 on January 15 and come out in
    // feed order, although the middle one is expanded from a rule.
    QTest::newRow("equal starts keep the order of their blocks")
        << QStringList{u"SUMMARY:A\r\nDTSTART:20240115T100000Z"_s, weekly, u"SUMMARY:B\r\nDTSTART:20240115T100000Z"_s}
        << QStringList{u"2024-01-15T10:00:00Z 2024-01-15T11:00:00Z A"_s,
                       jan15,
                       u"2024-01-15T10:00:00Z 2024-01-15T11:00:00Z B"_s,
                       jan22,
                       jan29}
        << 0;
}

void TestRecurrence::series_in_a_feed()
{
    QFETCH(QStringList, blocks);
    QFETCH(QStringList, expected);
    QFETCH(int, error_lines);
    StdoutCapture capture;
    QVERIFY(capture.is_active());
    const QList<CalendarEvent> events = parse_ical_text(calendar(blocks), NOW, QTimeZone(9 * 3600));
    // Taken directly after the parse, so that the lines counted are the ones the parse wrote.
    const QStringList lines = capture.take_lines();
    QCOMPARE(describe(events), expected);
    QCOMPARE(lines.size(), error_lines);
    for (const QString& line : lines)
        QVERIFY2(line.startsWith(u"Parse VEVENT error: "_s), qPrintable(line));
}

// Three weekly occurrences per row, given in UTC so that a change of offset shows. The skipped
// 02:30 in New York, read with the offset of five hours, is 07:30 UTC, which clocks there show as
// 03:30; a week later the offset is four hours and 02:30 is 06:30 UTC.
void TestRecurrence::keeps_local_time_across_summer_time_data()
{
    QTest::addColumn<QString>("start_line");
    QTest::addColumn<QByteArray>("machine_zone");
    QTest::addColumn<QStringList>("expected");

    // Summer time begins on 2024-03-10 in New York and on 2024-03-31 in Berlin.
    const QStringList berlin{u"2024-03-25T09:00:00Z"_s, u"2024-04-01T08:00:00Z"_s, u"2024-04-08T08:00:00Z"_s};
    // 10:00 in Berlin is 09:00 UTC on March 25 and 08:00 UTC from April 1 on. The next two rows
    // must give the same instants from a Windows zone name and from a start without a zone on a
    // machine in Berlin.
    QTest::newRow("Berlin by IANA name") << u"DTSTART;TZID=Europe/Berlin:20240325T100000"_s << QByteArray("UTC")
                                         << berlin;
    QTest::newRow("Berlin by Windows name")
        << u"DTSTART;TZID=W. Europe Standard Time:20240325T100000"_s << QByteArray("UTC") << berlin;
    QTest::newRow("floating, machine in Berlin")
        << u"DTSTART:20240325T100000"_s << QByteArray("Europe/Berlin") << berlin;
    QTest::newRow("New York") << u"DTSTART;TZID=America/New_York:20240304T100000"_s << QByteArray("UTC")
                              << QStringList{
                                     u"2024-03-04T15:00:00Z"_s, u"2024-03-11T14:00:00Z"_s, u"2024-03-18T14:00:00Z"_s};
    // 02:30 does not exist on 2024-03-10 in New York: read with the offset before the change.
    QTest::newRow("New York, a skipped time")
        << u"DTSTART;TZID=America/New_York:20240303T023000"_s << QByteArray("UTC")
        << QStringList{u"2024-03-03T07:30:00Z"_s, u"2024-03-10T07:30:00Z"_s, u"2024-03-17T06:30:00Z"_s};
    // 02:30 occurs twice on 2024-10-27 in Berlin: the first of the two.
    QTest::newRow("Berlin, a repeated time")
        << u"DTSTART;TZID=Europe/Berlin:20241020T023000"_s << QByteArray("UTC")
        << QStringList{u"2024-10-20T00:30:00Z"_s, u"2024-10-27T00:30:00Z"_s, u"2024-11-03T01:30:00Z"_s};
}

void TestRecurrence::keeps_local_time_across_summer_time()
{
    QFETCH(QString, start_line);
    QFETCH(QByteArray, machine_zone);
    QFETCH(QStringList, expected);
    const QString feed = calendar({u"SUMMARY:M\r\n"_s + start_line + u"\r\nRRULE:FREQ=WEEKLY;COUNT=3"_s});
    // The parse is made for January 1, before every start in the table, so that none of the three
    // occurrences is already over.
    const QList<CalendarEvent> events = parse_ical_text(feed, sys_days{2024y / January / 1}, QTimeZone(machine_zone));
    QStringList starts;
    for (const CalendarEvent& event : events)
        starts << iso(event.start);
    QCOMPARE(starts, expected);
}

void TestRecurrence::stays_right_until_the_next_fetch_data()
{
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<int>("max_slots");

    // Built so that the list changes often within the tested span: a series with an occurrence
    // running at NOW and another each minute, half-hourly ones of 50 minutes that overlap, with
    // 13:00 excluded and 12:30 moved to 12:45, a daily one begun in 2020, and a single event at
    // 13:05.
    const QStringList mixed{
        u"UID:m\r\nSUMMARY:Every minute\r\nDTSTART:20240110T115930Z\r\nDURATION:PT1M\r\nRRULE:FREQ=MINUTELY"_s,
        u"UID:h\r\nSUMMARY:Hourly\r\nDTSTART;TZID=Europe/Berlin:20240101T000000\r\nDURATION:PT50M\r\n"
        u"RRULE:FREQ=HOURLY;BYMINUTE=0,30\r\nEXDATE:20240110T130000Z"_s,
        u"UID:h\r\nRECURRENCE-ID:20240110T123000Z\r\nSUMMARY:Moved\r\nDTSTART:20240110T124500Z"_s,
        u"UID:d\r\nSUMMARY:Daily\r\nDTSTART:20200101T123000Z\r\nRRULE:FREQ=DAILY"_s,
        u"SUMMARY:Once\r\nDTSTART:20240110T130500Z"_s,
    };
    QTest::newRow("mixed, 10 slots") << mixed << 10;
    // With one slot, any event that is missing or in the wrong order at the front shows at once.
    QTest::newRow("mixed, 1 slot") << mixed << 1;
    // Occurrences overlap about sixty deep here, far more than the ten slots, so the single parse
    // must hold enough of them to refill the list as they end.
    QTest::newRow("hour-long meetings every minute")
        << QStringList{u"SUMMARY:Busy\r\nDTSTART:20231201T000000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=MINUTELY;INTERVAL=1"_s}
        << 10;
}

// Between two fetches the list of one parse must show, at every second up to the next fetch
// (an hour at most), what a parse at that second would show.
void TestRecurrence::stays_right_until_the_next_fetch()
{
    QFETCH(QStringList, blocks);
    QFETCH(int, max_slots);
    const QString feed = calendar(blocks);
    const QList<CalendarEvent> parsed = parse_ical_text(feed, NOW, QTimeZone::utc());
    // Steps of 37 seconds sample the span without parsing at every second. As 37 shares no factor
    // with 60, the samples move through the seconds of a minute (0, 37, 14, 51 and so on) instead
    // of hitting the same ones again.
    for (seconds after{0}; after <= SERIES_HORIZON / 2; after += seconds{37}) {
        const sys_seconds at = NOW + after;
        const QList<CalendarEvent> shown = filter_next_events(parsed, max_slots, at);
        const QList<CalendarEvent> fresh
            = filter_next_events(parse_ical_text(feed, at, QTimeZone::utc()), max_slots, at);
        // Compared as text of start, end and title; a failure names the instant at which the two
        // lists part.
        QVERIFY2(describe(shown) == describe(fresh), qPrintable(iso(at)));
    }
}

// An empty first_start means that no event may come back. For the rule with BYSECOND this is the
// effect of the bound, not of the series having ended: two occurrences a minute would take about
// 950 years to reach a billion.
void TestRecurrence::bounds_hostile_series_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("first_start");

    // An occurrence that ends exactly at NOW is over: the one from 11:59:59 is gone and 12:00:00
    // is first. In the same way the hour-long one from 11:00 in the next row has ended, and 11:01
    // is the first still running.
    QTest::newRow("every second since 1900")
        << u"DTSTART:19000101T000000Z\r\nDURATION:PT1S\r\nRRULE:FREQ=SECONDLY"_s << u"2024-01-10T12:00:00Z"_s;
    QTest::newRow("every minute since 1900, an hour long")
        << u"DTSTART:19000101T000000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=MINUTELY"_s << u"2024-01-10T11:01:00Z"_s;
    // A billion seconds are a little under 32 years, so this series ended in 1931.
    QTest::newRow("a billion seconds from 1900, long over")
        << u"DTSTART:19000101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=1000000000"_s << QString();
    QTest::newRow("a billion seconds from 2024, still going")
        << u"DTSTART:20240110T000000Z\r\nDURATION:PT1S\r\nRRULE:FREQ=SECONDLY;COUNT=1000000000"_s
        << u"2024-01-10T12:00:00Z"_s;
    // BYSECOND keeps COUNT from being skipped ahead: walked from 1900 until the step bound.
    QTest::newRow("a billion with a BY part from 1900")
        << u"DTSTART:19000101T000000Z\r\nRRULE:FREQ=MINUTELY;BYSECOND=0,30;COUNT=1000000000"_s << QString();
    QTest::newRow("a date that never comes")
        << u"DTSTART:19000101T000000Z\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"_s << QString();
    // NOW is a Wednesday, so the next of the Mondays and Thursdays is January 11.
    QTest::newRow("weekly since 1900") << u"DTSTART:19000101T090000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TH"_s
                                       << u"2024-01-11T09:00:00Z"_s;
}

void TestRecurrence::bounds_hostile_series()
{
    QFETCH(QString, block);
    QFETCH(QString, first_start);
    StdoutCapture capture; // a refused rule writes its line; not what is checked here
    QElapsedTimer timer;
    timer.start();
    const QList<CalendarEvent> events = parse_ical_text(calendar({u"SUMMARY:X\r\n"_s + block}), NOW, QTimeZone::utc());
    // A generous limit in wall-clock time: it is there to tell bounded work from a walk through
    // every occurrence since 1900, not to measure speed.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(u"%1 ms"_s.arg(timer.elapsed())));
    QVERIFY(static_cast<std::size_t>(events.size()) <= SERIES_MAX_OCCURRENCES);
    QCOMPARE(events.isEmpty() ? QString() : iso(events.front().start), first_start);
    // Starts must rise strictly, so a single series may not repeat an occurrence. An empty list or
    // one event passes.
    for (qsizetype i = 1; i < events.size(); ++i)
        QVERIFY(events[i - 1].start < events[i].start);
    capture.take();
}

void TestRecurrence::bounds_a_feed_of_many_series()
{
    // 5,000 series of meetings every minute since 1900: the list and the time stay bounded, and
    // every series still shows its next occurrences.
    QStringList blocks;
    // The first arg fills both places of %1, giving each series its own UID and title; the second
    // sets intervals from 1 to 7 minutes in turn, so that the series differ in density.
    for (int i = 0; i < 5000; ++i)
        blocks
            << u"UID:%1\r\nSUMMARY:S%1\r\nDTSTART:19000101T000000Z\r\nDURATION:PT30M\r\nRRULE:FREQ=MINUTELY;INTERVAL=%2"_s
                   .arg(i)
                   .arg(1 + i % 7);
    const QString feed = calendar(blocks);
    QElapsedTimer timer;
    timer.start();
    const QList<CalendarEvent> events = parse_ical_text(feed, NOW, QTimeZone::utc());
    // The time is only reported here; what the test enforces is the number of events, their order
    // and that each series is present.
    qInfo("5,000 minutely series: %lld ms, %lld events",
          static_cast<long long>(timer.elapsed()),
          static_cast<long long>(events.size()));
    QVERIFY(static_cast<std::size_t>(events.size()) <= 5000 * SERIES_MAX_OCCURRENCES);
    // Each series has its running and next occurrences, the last ones of the feed too.
    QSet<QString> titles;
    // Only starts after NOW count, since a series could otherwise pass with nothing but running
    // occurrences. The set merges the many events of one series, so 5,000 titles mean that each
    // series has at least one to come.
    for (const CalendarEvent& event : events) {
        if (event.start > NOW)
            titles << event.title;
    }
    QCOMPARE(titles.size(), 5000);
    // Equal starts are allowed here, unlike in the test of a single series, because many series
    // start in the same minute.
    QVERIFY(std::is_sorted(events.cbegin(), events.cend(), [](const CalendarEvent& a, const CalendarEvent& b) {
        return a.start < b.start;
    }));
}

// Sets up a QCoreApplication without a GUI, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecurrence)
#include "tst_recurrence.moc"
