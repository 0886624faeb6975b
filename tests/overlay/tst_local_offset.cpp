/*
 * Checks that local_utc_offset gives the offset in seconds east of UTC for an instant, under
 * whatever zone TZ names at the time of the call. Each data row sets TZ and asks for one instant;
 * a further test changes TZ between calls in one process. TZ belongs to the whole process, so its
 * first value is saved when the test object is built and put back at the end.
 */
#include "overlay/local_offset.h"

#include <QTest>

using namespace std::chrono;

// The zone comes from TZ, in the POSIX form that needs no zone files: std offset [dst [,rules]].
class TestLocalOffset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void offset_at_instant_data();
    void offset_at_instant();
    void follows_a_change_of_zone();

private:
    // qgetenv gives an empty array both for an unset and for an empty TZ, so had_tz records which
    // it was.
    QByteArray original_tz = qgetenv("TZ");
    bool had_tz = qEnvironmentVariableIsSet("TZ");
};

void TestLocalOffset::init()
{
#ifdef Q_OS_WIN
    // A skip in init applies to the test function or data row about to run, so none of them
    // reaches the offset checks on Windows.
    QSKIP("Windows takes the machine's zone from the system, not from TZ");
#endif
}

void TestLocalOffset::cleanupTestCase()
{
    if (had_tz)
        qputenv("TZ", original_tz);
    else
        qunsetenv("TZ");
}

namespace {

// POSIX offsets count westwards, so "CET-1" is one hour ahead of UTC. M3.5.0 is the last Sunday of
// March, at 02:00 local time when no hour is given.
constexpr const char* PARIS = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* NEW_YORK = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* SYDNEY = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// Reads the date and time as UTC and returns seconds since 1970, negative before it: 20 July 1969,
// 20:00 gives -14184000.
qint64 at(year_month_day day, hours h, minutes m = minutes{0}, seconds s = seconds{0})
{
    return (sys_days{day} + h + m + s).time_since_epoch().count();
}

} // namespace

void TestLocalOffset::offset_at_instant_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<qint64>("utc_seconds");
    QTest::addColumn<qint64>("offset");

    using namespace std::chrono_literals;
    QTest::newRow("UTC") << QByteArray("UTC0") << at(2024y / 7 / 1, 12h) << qint64(0);
    QTest::newRow("fixed +9") << QByteArray("JST-9") << at(2024y / 7 / 1, 12h) << qint64(9 * 3600);
    // 5 * 3600 + 30 * 60 = 19800; offsets need not be whole hours.
    QTest::newRow("fixed +5:30") << QByteArray("IST-5:30") << at(2024y / 1 / 1, 0h) << qint64(19800);
    QTest::newRow("Paris winter") << QByteArray(PARIS) << at(2024y / 1 / 15, 12h) << qint64(3600);
    QTest::newRow("Paris summer") << QByteArray(PARIS) << at(2024y / 7 / 15, 12h) << qint64(7200);
    // Summer time begins at 01:00 UTC on the last Sunday of March (31 March 2024).
    QTest::newRow("Paris a second before summer time")
        << QByteArray(PARIS) << at(2024y / 3 / 31, 0h, 59min, 59s) << qint64(3600);
    QTest::newRow("Paris as summer time begins") << QByteArray(PARIS) << at(2024y / 3 / 31, 1h) << qint64(7200);
    QTest::newRow("New York summer") << QByteArray(NEW_YORK) << at(2024y / 7 / 4, 16h) << qint64(-4 * 3600);
    QTest::newRow("New York winter") << QByteArray(NEW_YORK) << at(2024y / 12 / 25, 16h) << qint64(-5 * 3600);
    // Sydney's summer time runs from October to April, across the turn of the year, so January has
    // the larger offset.
    QTest::newRow("Sydney summer in January") << QByteArray(SYDNEY) << at(2024y / 1 / 10, 0h) << qint64(11 * 3600);
    QTest::newRow("Sydney winter in July") << QByteArray(SYDNEY) << at(2024y / 7 / 10, 0h) << qint64(10 * 3600);
    QTest::newRow("before the epoch") << QByteArray("JST-9") << at(1969y / 7 / 20, 20h) << qint64(9 * 3600);
}

void TestLocalOffset::offset_at_instant()
{
    QFETCH(QByteArray, tz);
    QFETCH(qint64, utc_seconds);
    QFETCH(qint64, offset);

    qputenv("TZ", tz);
    QCOMPARE(local_utc_offset(sys_seconds{seconds{utc_seconds}}).count(), offset);
}

// A running clock shows the new zone at its next tick: nothing read once is kept.
void TestLocalOffset::follows_a_change_of_zone()
{
    using namespace std::chrono_literals;
    const sys_seconds noon{seconds{at(2024y / 7 / 1, 12h)}};
    qputenv("TZ", "JST-9");
    QCOMPARE(local_utc_offset(noon), seconds{9 * 3600});
    // The instant stays the same and only TZ changes, so an offset or zone kept from the call
    // before would give 9 hours here instead of -4.
    qputenv("TZ", NEW_YORK);
    QCOMPARE(local_utc_offset(noon), seconds{-4 * 3600});
    qputenv("TZ", "UTC0");
    QCOMPARE(local_utc_offset(noon), seconds{0});
}

QTEST_APPLESS_MAIN(TestLocalOffset)
#include "tst_local_offset.moc"
