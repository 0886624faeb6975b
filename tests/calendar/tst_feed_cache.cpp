#include "calendar/feed_cache.h"
#include "calendar/ical_parser.h"
#include "calendar/utf8_decode.h"

#include <QTest>

using namespace std::chrono;

namespace {

// 2024-01-10 12:00:00 UTC.
const system_clock::time_point NOW = sys_days{2024y / January / 10} + hours{12};

// Ends 12:00:30 UTC; a floating time in the machine's zone; ends 13:00 UTC; a later one.
const QByteArray FEED = "BEGIN:VCALENDAR\r\n"
                        "BEGIN:VEVENT\r\nSUMMARY:soon over\r\nDTSTART:20240110T113000Z\r\nDTEND:20240110T120030Z\r\n"
                        "END:VEVENT\r\n"
                        "BEGIN:VEVENT\r\nSUMMARY:floating\r\nDTSTART:20240110T150000\r\nEND:VEVENT\r\n"
                        "BEGIN:VEVENT\r\nSUMMARY:running\r\nDTSTART:20240110T110000Z\r\nDTEND:20240110T130000Z\r\n"
                        "END:VEVENT\r\n"
                        "BEGIN:VEVENT\r\nSUMMARY:tomorrow\r\nDTSTART:20240111T090000Z\r\nEND:VEVENT\r\n"
                        "END:VCALENDAR\r\n";

QByteArray changed_in_place(QByteArray body)
{
    body.replace("tomorrow", "TOMORROW"); // same length
    return body;
}

// Counts the parses the cache asks for, and parses as the worker does.
struct CountingParser
{
    int* calls;
    QList<CalendarEvent> operator()(const QByteArray& body, system_clock::time_point now, const QTimeZone& zone) const
    {
        ++*calls;
        return parse_ical_utf8(body, now, zone);
    }
};

} // namespace

class TestFeedCache : public QObject
{
    Q_OBJECT

private slots:
    void second_fetch_data();
    void second_fetch();
    void keeps_each_display_apart();
    void default_parser_reads_the_body_as_utf8();
    void body_in_pieces_data();
    void body_in_pieces();
};

void TestFeedCache::second_fetch_data()
{
    QTest::addColumn<QByteArray>("second_body");
    QTest::addColumn<int>("seconds_later");
    QTest::addColumn<int>("second_offset_hours");
    QTest::addColumn<bool>("parsed_again");

    QTest::newRow("same bytes, same second") << FEED << 0 << 1 << false;
    // The first event ends in between: reuse drops it as a parse would.
    QTest::newRow("same bytes, a minute later") << FEED << 60 << 1 << false;
    QTest::newRow("same bytes, just under an hour later") << FEED << 3599 << 1 << false;
    // A series' occurrences are made for two hours after a parse, so a list older than an hour
    // might not last until the next fetch.
    QTest::newRow("same bytes, an hour later") << FEED << 3600 << 1 << true;
    QTest::newRow("same bytes, everything but one ended") << FEED << 20 * 3600 << 1 << true;
    QTest::newRow("one byte more") << FEED + "\r\n" << 60 << 1 << true;
    QTest::newRow("same length, other bytes") << changed_in_place(FEED) << 60 << 1 << true;
    QTest::newRow("empty body") << QByteArray() << 60 << 1 << true;
    // The floating time moves with the machine's zone.
    QTest::newRow("offset changed") << FEED << 60 << 2 << true;
    // Events that had ended at the first parse would be back.
    QTest::newRow("clock went back") << FEED << -3600 << 1 << true;
}

// Whatever the cache does, the events are those a fresh parse gives at the second fetch.
void TestFeedCache::second_fetch()
{
    QFETCH(QByteArray, second_body);
    QFETCH(int, seconds_later);
    QFETCH(int, second_offset_hours);
    QFETCH(bool, parsed_again);

    int calls = 0;
    FeedCache cache(CountingParser{&calls});
    const QList<CalendarEvent> first = cache.events("0", FEED, NOW, QTimeZone(3600));
    QCOMPARE(first, parse_ical_text(decode_utf8_replacing(FEED), NOW, QTimeZone(3600)));
    QCOMPARE(first.size(), 4);
    QCOMPARE(calls, 1);

    const system_clock::time_point later = NOW + seconds{seconds_later};
    const QList<CalendarEvent> second = cache.events("0", second_body, later, QTimeZone(second_offset_hours * 3600));
    QCOMPARE(second, parse_ical_text(decode_utf8_replacing(second_body), later, QTimeZone(second_offset_hours * 3600)));
    QCOMPARE(calls, parsed_again ? 2 : 1);

    // A third fetch of the same bytes at the same time is served from what the second kept.
    QCOMPARE(cache.events("0", second_body, later, QTimeZone(second_offset_hours * 3600)), second);
    QCOMPARE(calls, parsed_again ? 2 : 1);
}

void TestFeedCache::keeps_each_display_apart()
{
    int calls = 0;
    FeedCache cache(CountingParser{&calls});
    const QByteArray other = changed_in_place(FEED);
    QCOMPARE(cache.events("0", FEED, NOW, QTimeZone::utc()).last().title, QString("tomorrow"));
    QCOMPARE(cache.events("1", other, NOW, QTimeZone::utc()).last().title, QString("TOMORROW"));
    QCOMPARE(calls, 2);

    // Each display is compared with its own last body, not with the last body fetched.
    QCOMPARE(cache.events("0", FEED, NOW, QTimeZone::utc()).last().title, QString("tomorrow"));
    QCOMPARE(cache.events("1", other, NOW, QTimeZone::utc()).last().title, QString("TOMORROW"));
    QCOMPARE(calls, 2);

    // A display whose feed changed parses the new body, and then keeps that one.
    QCOMPARE(cache.events("0", other, NOW, QTimeZone::utc()).last().title, QString("TOMORROW"));
    QCOMPARE(cache.events("0", FEED, NOW, QTimeZone::utc()).last().title, QString("tomorrow"));
    QCOMPARE(calls, 4);
}

void TestFeedCache::default_parser_reads_the_body_as_utf8()
{
    FeedCache cache;
    const QByteArray body = "BEGIN:VEVENT\r\nSUMMARY:会議 \xff\r\nDTSTART:20240111T090000Z\r\nEND:VEVENT\r\n";
    const QList<CalendarEvent> events = cache.events("0", body, NOW, QTimeZone::utc());
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].title, QString::fromUtf8("会議 \xef\xbf\xbd"));
    QCOMPARE(cache.events("0", body, NOW, QTimeZone::utc()), events);
}

void TestFeedCache::body_in_pieces_data()
{
    QTest::addColumn<QList<int>>("cuts"); // where the network cut the body

    QTest::newRow("whole") << QList<int>{};
    QTest::newRow("one byte, then the rest") << QList<int>{1};
    QTest::newRow("at a block's end") << QList<int>{4096, 8192};
    QTest::newRow("across blocks") << QList<int>{100, 4095, 4097, 12000};
    QTest::newRow("many small pieces") << QList<int>{10, 20, 30, 40, 50, 9000, 9001, 9002};
}

// However a body arrives, it is the same body: one fingerprint, the same bytes, and no second
// parse; a body that differs anywhere is parsed again.
void TestFeedCache::body_in_pieces()
{
    QFETCH(QList<int>, cuts);
    QByteArray whole = FEED;
    while (whole.size() < 20000)
        whole.insert(
            whole.indexOf("END:VCALENDAR"),
            "BEGIN:VEVENT\r\nSUMMARY:filler\r\nDTSTART:20240101T000000Z\r\nDTEND:20240101T010000Z\r\nEND:VEVENT\r\n");
    const auto in_pieces = [&cuts](const QByteArray& bytes) {
        FeedBody body;
        for (const int cut : cuts)
            body.arrived(QByteArrayView(bytes).first(cut));
        body.complete(bytes);
        return body;
    };

    FeedBody pieces = in_pieces(whole);
    QCOMPARE(pieces.fingerprint(), FeedBody(whole).fingerprint());
    QCOMPARE(pieces.take_bytes(), whole);
    for (const qsizetype at : {qsizetype(0), qsizetype(4095), qsizetype(4096), whole.size() - 1}) {
        QByteArray other = whole;
        other[at] = other[at] == 'x' ? 'y' : 'x';
        QVERIFY(in_pieces(other).fingerprint() != FeedBody(whole).fingerprint());
    }

    int calls = 0;
    FeedCache cache(CountingParser{&calls});
    const QList<CalendarEvent> first = cache.events("0", whole, NOW, QTimeZone::utc());
    QCOMPARE(cache.events("0", in_pieces(whole), NOW, QTimeZone::utc()), first);
    QCOMPARE(calls, 1);
    QByteArray changed = whole;
    changed.replace("tomorrow", "TOMORROW");
    QCOMPARE(cache.events("0", in_pieces(changed), NOW, QTimeZone::utc()).last().title, QString("TOMORROW"));
    QCOMPARE(calls, 2);
}

QTEST_APPLESS_MAIN(TestFeedCache)
#include "tst_feed_cache.moc"
