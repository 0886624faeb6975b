/*
 * Checks how calendar times given as local clock readings become UTC instants, from the bare
 * conversion up to parsed VEVENT text. The table-driven tests pair a data slot with a test slot
 * that fetches one row at a time. Expected values are ISO strings in UTC, so a failure prints two
 * readable times. The early tests call the conversion, the zone lookup and the parameter reader
 * directly; the later ones send small feeds through the parser, where those steps have to agree.
 * The last test also changes the process-wide TZ variable, which a guard object puts back after
 * each row.
 */
#include "calendar/ical_parser.h"
#include "calendar/ical_time.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

class TestIcalTime : public QObject
{
    Q_OBJECT

private slots:
    void wall_time_in_zone_data();
    void wall_time_in_zone();
    void names_of_zones_data();
    void names_of_zones();
    void tzid_zone_never_leaves_the_database();
    void tzid_parameter_data();
    void tzid_parameter();
    void feed_times_on_machines_data();
    void feed_times_on_machines();
};

namespace {

// 2024-01-01 00:00 UTC: every event below lies after it.
const system_clock::time_point NOW = sys_days{2024y / January / 1};

// Carries clock digits without a zone: the parsed date and time are relabelled as UTC, so 09:00 in
// any zone becomes the count for 09:00Z. The function under test then has to apply the zone's
// offset itself.
sys_seconds wall_of(const QString& iso_local)
{
    const QDateTime fields = QDateTime::fromString(iso_local, Qt::ISODate);
    return sys_seconds{seconds{QDateTime(fields.date(), fields.time(), Qt::UTC).toSecsSinceEpoch()}};
}

// The UTC spec makes Qt append the Z, which is why the expected strings end in it.
QString iso(sys_seconds instant)
{
    return QDateTime::fromSecsSinceEpoch(instant.time_since_epoch().count(), Qt::UTC).toString(Qt::ISODate);
}

// Points TZ at a zone for the life of the object, as a machine set to that zone would have it.
class MachineZone
{
public:
    // Both members are filled before the body overwrites TZ, so they hold the state from before
    // this object.
    explicit MachineZone(const QByteArray& id)
        : previous_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", id);
        // The C library keeps its own copy of the zone settings; tzset makes it read the changed
        // variable again.
        tzset();
    }
    // An unset TZ and an empty one can mean different zones to the C library, so a variable that
    // was absent is removed again instead of being set to an empty string.
    ~MachineZone()
    {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ a second time, possibly while another guard is still in force.
    MachineZone(const MachineZone&) = delete;
    MachineZone& operator=(const MachineZone&) = delete;

private:
    QByteArray previous_;
    // Needed because qgetenv gives an empty array both for an unset variable and for an empty one.
    bool had_;
};

} // namespace

// Two rules decide the odd cases. A time skipped in spring is read with the offset in force before
// the gap: Berlin 02:30 minus one hour is 01:30Z, which clocks there show as 03:30. A time that
// occurs twice in autumn means its first pass, still on summer time: 02:30 minus two hours is
// 00:30Z.
void TestIcalTime::wall_time_in_zone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("utc");

    // Berlin: 02:00 CET becomes 03:00 CEST on 31 March 2024, 03:00 CEST becomes 02:00 CET on 27 October.
    QTest::newRow("Berlin winter") << "Europe/Berlin"_ba << u"2024-01-15T09:00:00"_s << u"2024-01-15T08:00:00Z"_s;
    QTest::newRow("Berlin summer") << "Europe/Berlin"_ba << u"2024-07-15T09:00:00"_s << u"2024-07-15T07:00:00Z"_s;
    QTest::newRow("Berlin before the spring gap")
        << "Europe/Berlin"_ba << u"2024-03-31T01:59:59"_s << u"2024-03-31T00:59:59Z"_s;
    QTest::newRow("Berlin gap start moves forward")
        << "Europe/Berlin"_ba << u"2024-03-31T02:00:00"_s << u"2024-03-31T01:00:00Z"_s;
    QTest::newRow("Berlin inside the gap moves forward")
        << "Europe/Berlin"_ba << u"2024-03-31T02:30:00"_s << u"2024-03-31T01:30:00Z"_s;
    // The same instant as the 02:00 row above, since 02:00 CET is the moment the clock jumps to
    // 03:00 CEST.
    QTest::newRow("Berlin after the spring gap")
        << "Europe/Berlin"_ba << u"2024-03-31T03:00:00"_s << u"2024-03-31T01:00:00Z"_s;
    QTest::newRow("Berlin before the repeated hour")
        << "Europe/Berlin"_ba << u"2024-10-27T01:59:59"_s << u"2024-10-26T23:59:59Z"_s;
    QTest::newRow("Berlin repeated hour start is the first")
        << "Europe/Berlin"_ba << u"2024-10-27T02:00:00"_s << u"2024-10-27T00:00:00Z"_s;
    QTest::newRow("Berlin repeated time is the first")
        << "Europe/Berlin"_ba << u"2024-10-27T02:30:00"_s << u"2024-10-27T00:30:00Z"_s;
    // One second on the clock after 02:59:59, yet two hours after the first 02:00, because the
    // hour between ran twice. The offset is now one hour, giving 02:00Z.
    QTest::newRow("Berlin after the repeated hour")
        << "Europe/Berlin"_ba << u"2024-10-27T03:00:00"_s << u"2024-10-27T02:00:00Z"_s;
    // New York: 02:00 EST becomes 03:00 EDT on 10 March 2024, 02:00 EDT becomes 01:00 EST on 3 November.
    QTest::newRow("New York inside the gap moves forward")
        << "America/New_York"_ba << u"2024-03-10T02:30:00"_s << u"2024-03-10T07:30:00Z"_s;
    // Shares 07:30Z with the gap row before it: 02:30 plus five hours and 03:30 plus four hours
    // meet.
    QTest::newRow("New York after the gap")
        << "America/New_York"_ba << u"2024-03-10T03:30:00"_s << u"2024-03-10T07:30:00Z"_s;
    QTest::newRow("New York repeated time is the first")
        << "America/New_York"_ba << u"2024-11-03T01:30:00"_s << u"2024-11-03T05:30:00Z"_s;
    QTest::newRow("New York after the repeated hour")
        << "America/New_York"_ba << u"2024-11-03T02:00:00"_s << u"2024-11-03T07:00:00Z"_s;
    // Sydney changes the other way round the year: back on 7 April, forward on 6 October 2024.
    QTest::newRow("Sydney repeated time is the first")
        << "Australia/Sydney"_ba << u"2024-04-07T02:30:00"_s << u"2024-04-06T15:30:00Z"_s;
    // The offset before the gap is ten hours, so 02:30 falls on the previous UTC day at 16:30.
    QTest::newRow("Sydney inside the gap moves forward")
        << "Australia/Sydney"_ba << u"2024-10-06T02:30:00"_s << u"2024-10-05T16:30:00Z"_s;
    QTest::newRow("Tokyo has no change") << "Asia/Tokyo"_ba << u"2024-07-15T09:00:00"_s << u"2024-07-15T00:00:00Z"_s;
    // Past the transitions listed in the zone file the zone's rule goes on.
    QTest::newRow("Berlin summer far ahead")
        << "Europe/Berlin"_ba << u"2099-07-15T09:00:00"_s << u"2099-07-15T07:00:00Z"_s;
    QTest::newRow("no zone reads as UTC") << QByteArray() << u"2024-07-15T09:00:00"_s << u"2024-07-15T09:00:00Z"_s;
}

void TestIcalTime::wall_time_in_zone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, wall);
    QFETCH(QString, utc);
    // An empty name stands for a default-constructed, invalid QTimeZone, the input of the last
    // row.
    const QTimeZone tz = zone.isEmpty() ? QTimeZone() : QTimeZone(zone);
    // A named zone that this system lacks fails here, so it can't be mistaken for a wrong
    // conversion.
    QVERIFY(zone.isEmpty() || tz.isValid());
    // The leading colons reach the free function; without them the slot of the same name would be
    // found.
    QCOMPARE(iso(::wall_time_in_zone(wall_of(wall), tz)), utc);
}

void TestIcalTime::names_of_zones_data()
{
    QTest::addColumn<QString>("tzid");
    QTest::addColumn<QByteArray>("zone"); // empty: no zone

    QTest::newRow("IANA name") << u"Europe/Berlin"_s << "Europe/Berlin"_ba;
    QTest::newRow("IANA name with blanks around") << u" America/New_York "_s << "America/New_York"_ba;
    QTest::newRow("Windows name") << u"W. Europe Standard Time"_s << "Europe/Berlin"_ba;
    QTest::newRow("Windows name of New York") << u"Eastern Standard Time"_s << "America/New_York"_ba;
    // The id differs from the text given: the lookup is expected to answer with the mapped
    // Etc/UTC.
    QTest::newRow("UTC, a Windows name too") << u"UTC"_s << "Etc/UTC"_ba;
    QTest::newRow("a zone the feed defines itself") << u"Custom Zone"_s << QByteArray();
    QTest::newRow("IANA name in lower case") << u"europe/berlin"_s << QByteArray();
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("absolute path") << u"/etc/localtime"_s << QByteArray();
    QTest::newRow("climbing path") << u"../../../etc/localtime"_s << QByteArray();
    // This path would end at a real zone of the database, but the name as written is not a zone
    // id, so it is refused as well.
    QTest::newRow("climbing inside a name") << u"Europe/../Europe/Berlin"_s << QByteArray();
}

void TestIcalTime::names_of_zones()
{
    QFETCH(QString, tzid);
    QFETCH(QByteArray, zone);
    const QTimeZone found = zone_for_tzid(tzid);
    QCOMPARE(found.isValid(), !zone.isEmpty());
    if (found.isValid())
        QCOMPARE(found.id(), zone);
}

// Works in two stages: first it establishes what QTimeZone alone does with a climbing name, then
// it requires the lookup and the parser to treat that name as no zone.
void TestIcalTime::tzid_zone_never_leaves_the_database()
{
#ifdef Q_OS_WIN
    // Windows reads its zones from the registry, not from files: a climbing name is no zone.
    const QString climbing = u"../../Windows/win.ini"_s;
    QVERIFY(!QTimeZone(climbing.toUtf8()).isValid());
#else
    // A real zone file placed outside the database, named by a relative path that climbs out of it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString planted = dir.filePath(u"Planted"_s);
    QVERIFY(QFile::copy(u"/usr/share/zoneinfo/Asia/Kathmandu"_s, planted));
    // A file at /tmp/x/Planted, for example, becomes ../../../tmp/x/Planted.
    const QString climbing = QDir(u"/usr/share/zoneinfo"_s).relativeFilePath(planted);
    QVERIFY(climbing.startsWith(u"../"_s));
    // Establishes the premise: since Qt alone accepts this path, the refusal below must come from
    // zone_for_tzid. Without this check the test could pass while proving nothing.
    QVERIFY2(QTimeZone(climbing.toUtf8()).isValid(), "the tz backend opens the path it is given");
#endif

    QVERIFY(!zone_for_tzid(climbing).isValid());
    const QString feed = u"BEGIN:VEVENT\nSUMMARY:E\nDTSTART;TZID=%1:20240715T090000\nEND:VEVENT\n"_s.arg(climbing);
    // The temporary directory lives until the function returns, so the planted file is still there
    // to be opened during parsing.
    const QList<CalendarEvent> events = parse_ical_text(feed, NOW, QTimeZone::utc());
    QCOMPARE(events.size(), 1);
    // The event is kept and its time is read in the fallback zone passed in, UTC. Had the planted
    // Kathmandu file been used, its offset of 5:45 would have given 03:15Z.
    QCOMPARE(iso(events.front().start), u"2024-07-15T09:00:00Z"_s);
}

// The input is the text between the property name and the colon. The parameter name matches in
// either case, and surrounding quotes are dropped from the value.
void TestIcalTime::tzid_parameter_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("tzid");

    QTest::newRow("alone") << u"TZID=Europe/Berlin"_s << u"Europe/Berlin"_s;
    QTest::newRow("after another parameter") << u"VALUE=DATE-TIME;TZID=Europe/Berlin"_s << u"Europe/Berlin"_s;
    QTest::newRow("quoted") << u"TZID=\"Europe/Berlin\""_s << u"Europe/Berlin"_s;
    QTest::newRow("lower-case name") << u"tzid=Europe/Berlin"_s << u"Europe/Berlin"_s;
    QTest::newRow("Windows name with blanks") << u"TZID=W. Europe Standard Time"_s << u"W. Europe Standard Time"_s;
    // Splitting at each semicolon would find Asia/Seoul first; quoted text has to be skipped as a
    // unit.
    QTest::newRow("semicolon inside quotes") << u"X-A=\"b;TZID=Asia/Seoul\";TZID=Europe/Paris"_s << u"Europe/Paris"_s;
    QTest::newRow("no TZID") << u"VALUE=DATE-TIME"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestIcalTime::tzid_parameter()
{
    QFETCH(QString, parameters);
    QFETCH(QString, tzid);
    QCOMPARE(::tzid_parameter(parameters).toString(), tzid);
}

// Crosses each start line with three machine zones, to separate times that depend on the machine
// from times that don't.
void TestIcalTime::feed_times_on_machines_data()
{
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QString>("start_line");
    QTest::addColumn<QString>("utc");

    // The three results are equal where the line carries a usable zone or a Z, and differ where
    // the machine's zone decides.
    struct Row
    {
        const char* tag;
        QString start_line;
        QString tokyo;
        QString berlin;
        QString new_york;
    };
    // A floating 09:00 in July is 00:00Z in Tokyo, 07:00Z in Berlin and 13:00Z in New York. A gap
    // matters just to the machine whose zone has it: 02:30 on 31 March is shifted in Berlin, but
    // is an ordinary time in Tokyo and New York.
    const QList<Row> rows{
        {"floating winter",
         u"DTSTART:20240115T090000"_s,
         u"2024-01-15T00:00:00Z"_s,
         u"2024-01-15T08:00:00Z"_s,
         u"2024-01-15T14:00:00Z"_s},
        // Read at the event's own date, not at the offset of the moment of parsing (January).
        {"floating summer",
         u"DTSTART:20240715T090000"_s,
         u"2024-07-15T00:00:00Z"_s,
         u"2024-07-15T07:00:00Z"_s,
         u"2024-07-15T13:00:00Z"_s},
        {"Berlin zone in summer",
         u"DTSTART;TZID=Europe/Berlin:20240715T090000"_s,
         u"2024-07-15T07:00:00Z"_s,
         u"2024-07-15T07:00:00Z"_s,
         u"2024-07-15T07:00:00Z"_s},
        {"New York zone in winter",
         u"DTSTART;TZID=America/New_York:20240115T090000"_s,
         u"2024-01-15T14:00:00Z"_s,
         u"2024-01-15T14:00:00Z"_s,
         u"2024-01-15T14:00:00Z"_s},
        {"Windows name in summer",
         u"DTSTART;TZID=W. Europe Standard Time:20240715T090000"_s,
         u"2024-07-15T07:00:00Z"_s,
         u"2024-07-15T07:00:00Z"_s,
         u"2024-07-15T07:00:00Z"_s},
        {"quoted Windows name",
         u"DTSTART;TZID=\"Eastern Standard Time\":20240715T090000"_s,
         u"2024-07-15T13:00:00Z"_s,
         u"2024-07-15T13:00:00Z"_s,
         u"2024-07-15T13:00:00Z"_s},
        {"Berlin zone in its spring gap",
         u"DTSTART;TZID=Europe/Berlin:20240331T023000"_s,
         u"2024-03-31T01:30:00Z"_s,
         u"2024-03-31T01:30:00Z"_s,
         u"2024-03-31T01:30:00Z"_s},
        {"Berlin zone in its repeated hour",
         u"DTSTART;TZID=Europe/Berlin:20241027T023000"_s,
         u"2024-10-27T00:30:00Z"_s,
         u"2024-10-27T00:30:00Z"_s,
         u"2024-10-27T00:30:00Z"_s},
        {"floating in Berlin's spring gap",
         u"DTSTART:20240331T023000"_s,
         u"2024-03-30T17:30:00Z"_s,
         u"2024-03-31T01:30:00Z"_s,
         u"2024-03-31T06:30:00Z"_s},
        {"floating in New York's repeated hour",
         u"DTSTART:20241103T013000"_s,
         u"2024-11-02T16:30:00Z"_s,
         u"2024-11-03T00:30:00Z"_s,
         u"2024-11-03T05:30:00Z"_s},
        {"floating in New York's spring gap",
         u"DTSTART:20240310T023000"_s,
         u"2024-03-09T17:30:00Z"_s,
         u"2024-03-10T01:30:00Z"_s,
         u"2024-03-10T07:30:00Z"_s},
        {"unknown zone follows the machine",
         u"DTSTART;TZID=Custom Zone:20240715T090000"_s,
         u"2024-07-15T00:00:00Z"_s,
         u"2024-07-15T07:00:00Z"_s,
         u"2024-07-15T13:00:00Z"_s},
        {"Japan rule unchanged",
         u"DTSTART;TZID=Tokyo Standard Time:20240715T090000"_s,
         u"2024-07-15T00:00:00Z"_s,
         u"2024-07-15T00:00:00Z"_s,
         u"2024-07-15T00:00:00Z"_s},
        {"Z wins over a zone",
         u"DTSTART;TZID=Europe/Berlin:20240715T090000Z"_s,
         u"2024-07-15T09:00:00Z"_s,
         u"2024-07-15T09:00:00Z"_s,
         u"2024-07-15T09:00:00Z"_s},
    };
    for (const Row& row : rows) {
        QTest::addRow("%s, Tokyo", row.tag) << "Asia/Tokyo"_ba << row.start_line << row.tokyo;
        QTest::addRow("%s, Berlin", row.tag) << "Europe/Berlin"_ba << row.start_line << row.berlin;
        QTest::addRow("%s, New York", row.tag) << "America/New_York"_ba << row.start_line << row.new_york;
    }
}

void TestIcalTime::feed_times_on_machines()
{
    QFETCH(QByteArray, machine);
    QFETCH(QString, start_line);
    QFETCH(QString, utc);

#ifdef Q_OS_WIN
    // Windows takes the machine's zone from its own settings, not from TZ, and only an
    // administrator may change them; the parser is handed the zone, so it gets that zone as is.
    const QTimeZone system(machine);
#else
    // The machine's zone as the fetch worker reads it.
    const MachineZone zone(machine);
    // Must follow the guard above, which has already switched TZ; the guard stays alive through
    // the parsing below.
    const QTimeZone system = QTimeZone::systemTimeZone();
#endif
    // Confirms that the switch took effect, so a later mismatch points at the parser and not at
    // the setup.
    QCOMPARE(system.id(), machine);

    const QString feed = u"BEGIN:VEVENT\nSUMMARY:E\n"_s + start_line + u"\nEND:VEVENT\n"_s;
    const QList<CalendarEvent> events = parse_ical_text(feed, NOW, system);
    QCOMPARE(events.size(), 1);
    QCOMPARE(iso(events.front().start), utc);
    // The feed gives neither an end nor a duration, so the parser's default length of one hour
    // applies.
    QCOMPARE(events.front().end, events.front().start + hours{1});
}

// Runs the tests without creating an application object. The moc output is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_APPLESS_MAIN(TestIcalTime)
#include "tst_ical_time.moc"
