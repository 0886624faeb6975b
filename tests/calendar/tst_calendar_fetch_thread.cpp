/*
 * Checks the calendar worker in two ways: its helpers for interval, due time and address run on
 * tables of input and expected output, and the whole thread runs against an HTTP server on the
 * loopback interface. For a thread test, script() lays out the server's replies, settings_for()
 * points the displays at that server, and the worker's signal is queued to a Receiver on the test
 * thread. Results arrive only while the test's waits spin the event loop. Error lines are read
 * from captured standard output, and a hand-moved clock lets an interval of minutes pass at once.
 */
#include "calendar/calendar_fetch_thread.h"
#include "calendar/feed_address.h"
#include "online/tls_backend.h"
#include "support/list_fields.h"
#include "support/loopback_http_server.h"
#include "support/stdout_capture.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// The later event stands first, so a result of "first", "second" shows that the events were sorted
// by start and did not keep the feed's order.
const QByteArray FEED = "BEGIN:VCALENDAR\r\n"
                        "BEGIN:VEVENT\r\nSUMMARY:second\r\nDTSTART:20990102T090000Z\r\nDTEND:20990102T100000Z\r\n"
                        "END:VEVENT\r\n"
                        "BEGIN:VEVENT\r\nSUMMARY:first\r\nDTSTART:20990101T090000Z\r\nDTEND:20990101T100000Z\r\n"
                        "END:VEVENT\r\n"
                        "END:VCALENDAR\r\n";

// The bytes 0xFF and 0xFE occur in no valid UTF-8 text. Its single event also sets this feed apart
// from FEED, which has two.
const QByteArray BAD_UTF8_FEED = "BEGIN:VEVENT\r\nSUMMARY:caf\xff\xfe!\r\nDTSTART:20990101T090000Z\r\nEND:VEVENT\r\n";

// 262144 bytes, the number that the size-limit row of first_pass_data() expects in the error line.
constexpr qint64 SMALL_LIMIT = 256 * 1024;

// A clock the test moves by hand. The worker reads it once at the start of every pass (and
// once per parsed feed), so the count of reads shows that passes went by without sleeping.
class TestClock
{
public:
    // The returned function holds a pointer to this clock, so the clock must outlive the worker
    // that calls it. The tests declare the clock before the worker, which gives that order of
    // destruction.
    std::function<std::chrono::system_clock::time_point()> function()
    {
        return [this] {
            ++reads_;
            return std::chrono::system_clock::time_point(std::chrono::seconds(now_.load()));
        };
    }
    void advance(std::chrono::seconds by)
    {
        now_ += by.count();
    }
    int reads() const
    {
        return reads_;
    }

private:
    // Both members are atomic because the worker thread calls the function while the test thread
    // advances the clock and reads the count.
    std::atomic<long long> now_{1'893'456'000}; // 2030-01-01, before every event of the feeds
    std::atomic<int> reads_{0};
};

// Short waits and a quick pace, so no test waits out the program's own. Loopback transfers
// here stall for up to 300 ms at times under load, hence no shorter time-out.
CalendarFetchOptions quick_options(TestClock* clock = nullptr)
{
    // The silent-server row relies on the first limit being shorter than the second: after 1000 ms
    // the missing reply header is reported, before the 1500 ms deadline for the whole download
    // could end it. Both values appear in expected error texts, as 1 s and 1500 ms.
    CalendarFetchOptions options;
    options.fetch_timeout = 1000ms;
    options.fetch_deadline = 1500ms;
    options.max_feed_bytes = SMALL_LIMIT;
    options.until_next_pass = [] { return 10ms; };
    if (clock)
        options.clock = clock->function();
    return options;
}

// Waits until the worker has begun `passes` more passes than when its clock had been read
// `since` times.
bool passes_went_by(const TestClock& clock, int since, int passes)
{
    // With since = 4 and passes = 3 this waits for the seventh read, and gives false after five
    // seconds. A parsed feed adds a read of its own, so the count stands for passes only while no
    // display is being fetched. The wait also delivers queued results to a Receiver.
    return QTest::qWaitFor([&] { return clock.reads() >= since + passes; }, 5000);
}

// "%1" in `json` becomes the server's base address, "%2" its host and port.
AppSettings settings_for(const LoopbackHttpServer& server, const QString& json)
{
    const QString host = QString("127.0.0.1:%1").arg(server.port());
    QString text = json;
    // "%1" brings its own http scheme, while "%2" leaves the scheme to the text, as the webcal
    // rows need. Plain replacement fills each occurrence and lets a text use either marker, both
    // or none.
    text.replace("%1", "http://" + host).replace("%2", host);
    // ordered_json keeps the keys in the order written, which displays_fetch_in_map_order()
    // depends on.
    return AppSettings(ordered_json::parse(text.toStdString()));
}

QStringList titles(const QList<CalendarEvent>& events)
{
    return fields_of(events, &CalendarEvent::title);
}

// Receives the worker's results on the test thread, queued as the manager receives them.
class Receiver
{
public:
    // The context object lives on the thread that builds the Receiver, so the queued lambda runs
    // there and the list needs no lock. An update therefore shows up only once the test's event
    // loop runs, not at the moment the worker sends it.
    explicit Receiver(CalendarFetchThread& worker)
    {
        QObject::connect(
            &worker,
            &CalendarFetchThread::events_updated,
            &context,
            [this](const EventsByMonitor& events) { updates.append(events); },
            Qt::QueuedConnection);
    }
    QObject context;
    QList<EventsByMonitor> updates;
};

} // namespace

class TestCalendarFetchThread : public QObject
{
    Q_OBJECT

private slots:
    // As the program does at start-up, before its worker thread runs.
    void initTestCase()
    {
        load_tls_backend();
    }

    // Qt Test calls a slot ending in _data to fill a table, then runs the slot without that ending
    // once per row. The two names must stay in step, or the test runs without data and its QFETCH
    // fails.
    void interval_seconds_data();
    void interval_seconds();
    void fetch_due_data();
    void fetch_due();
    void chosen_url_data();
    void chosen_url();
    void webcal_rewrite_data();
    void webcal_rewrite();
    void fetchable_address_data();
    void fetchable_address();

    void first_pass_data();
    void first_pass();
    void displays_fetch_in_map_order();
    void switched_off_display_keeps_its_list();
    void trigger_fetch_forces_a_pass();
    void not_modified_is_no_list();
    void without_countdown_the_worker_sleeps_until_triggered();
    void interval_is_counted_on_the_worker_clock();
    void stalled_feed_does_not_hold_back_the_next_display();
    void wrong_types_never_stop_the_worker();
    void stop_is_prompt_data();
    void stop_is_prompt();

private:
    void script(LoopbackHttpServer& server);
};

void TestCalendarFetchThread::interval_seconds_data()
{
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<double>("seconds");

    // Minutes in, seconds out: 15 gives 900 and 2.5 gives 150. Without a value, five minutes
    // apply; 0, -3 and 0.5 are all raised to one minute, so a zero cannot make a display due on
    // every pass.
    QTest::newRow("missing") << R"({})" << 300.0;
    QTest::newRow("whole") << R"({"ical_interval": 15})" << 900.0;
    QTest::newRow("one") << R"({"ical_interval": 1})" << 60.0;
    QTest::newRow("zero counts as one") << R"({"ical_interval": 0})" << 60.0;
    QTest::newRow("negative counts as one") << R"({"ical_interval": -3})" << 60.0;
    QTest::newRow("fraction below one") << R"({"ical_interval": 0.5})" << 60.0;
    QTest::newRow("fraction kept") << R"({"ical_interval": 2.5})" << 150.0;
    // A wrong type gives the same 300 as a missing value and is not converted: the text "10" does
    // not become 600, and true does not become 60.
    QTest::newRow("text") << R"({"ical_interval": "10"})" << 300.0;
    QTest::newRow("boolean") << R"({"ical_interval": true})" << 300.0;
    QTest::newRow("null") << R"({"ical_interval": null})" << 300.0;
    QTest::newRow("list") << R"({"ical_interval": [10]})" << 300.0;
}

void TestCalendarFetchThread::interval_seconds()
{
    QFETCH(QString, monitor);
    QFETCH(double, seconds);
    QCOMPARE(fetch_interval_seconds(ordered_json::parse(monitor.toStdString())), seconds);
}

void TestCalendarFetchThread::fetch_due_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addColumn<long long>("pass_time");
    QTest::addColumn<long long>("last_fetch");
    QTest::addColumn<double>("interval");
    QTest::addColumn<bool>("due");

    // A last fetch of 0 stands for never: the whole time since 1970 then counts as elapsed, which
    // exceeds the interval.
    QTest::newRow("never fetched") << false << 1'700'000'000LL << 0LL << 300.0 << true;
    // The boundary belongs to due: 299 of 300 seconds is too early, exactly 300 is enough.
    QTest::newRow("interval not yet over") << false << 1'000'299LL << 1'000'000LL << 300.0 << false;
    QTest::newRow("interval just over") << false << 1'000'300LL << 1'000'000LL << 300.0 << true;
    QTest::newRow("forced within interval") << true << 1'000'001LL << 1'000'000LL << 300.0 << true;
    // 150 elapsed seconds are less than 150.5; with the interval cut to 150 the row would come out
    // due.
    QTest::newRow("fractional interval") << false << 1'000'150LL << 1'000'000LL << 150.5 << false;
}

void TestCalendarFetchThread::fetch_due()
{
    QFETCH(bool, forced);
    QFETCH(long long, pass_time);
    QFETCH(long long, last_fetch);
    QFETCH(double, interval);
    QFETCH(bool, due);
    QCOMPARE(is_fetch_due(forced, pass_time, last_fetch, interval), due);
}

void TestCalendarFetchThread::chosen_url_data()
{
    // ical_url wins when it is text and not blank after trimming; otherwise the first entry of
    // ical_urls that is non-blank text is taken. An empty result means no feed.
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<QString>("url");

    QTest::newRow("missing") << R"({})"
                             << "";
    // The raw string passes \t and \n on as JSON escapes, so the parser turns them into a real tab
    // and newline to be trimmed.
    QTest::newRow("trimmed") << R"({"ical_url": " \thttps://a/b.ics \n"})"
                             << "https://a/b.ics";
    QTest::newRow("url before list") << R"({"ical_url": "https://a", "ical_urls": ["https://b"]})"
                                     << "https://a";
    QTest::newRow("blank url, list") << R"({"ical_url": "  ", "ical_urls": ["", "  ", "https://b"]})"
                                     << "https://b";
    // Only ical_url is trimmed. A list entry is tested for being blank but handed on with its
    // blanks.
    QTest::newRow("list entry untrimmed") << R"({"ical_urls": [" https://b "]})"
                                          << " https://b ";
    QTest::newRow("list entries not text skipped") << R"({"ical_urls": [7, null, ["x"], "https://b"]})"
                                                   << "https://b";
    QTest::newRow("list not a list") << R"({"ical_urls": "https://b"})"
                                     << "";
    QTest::newRow("only blank entries") << R"({"ical_urls": [" ", ""]})"
                                        << "";
    QTest::newRow("url not text reads as blank") << R"({"ical_url": 42, "ical_urls": ["https://b"]})"
                                                 << "https://b";
}

void TestCalendarFetchThread::chosen_url()
{
    QFETCH(QString, monitor);
    QFETCH(QString, url);
    QCOMPARE(feed_url(ordered_json::parse(monitor.toStdString())), url);
}

void TestCalendarFetchThread::webcal_rewrite_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("rewritten");

    // Only a lower-case prefix at the very start is rewritten. The other rows must come back
    // unchanged, including one with the same text inside its path.
    QTest::newRow("webcal") << "webcal://example.com/a.ics"
                            << "https://example.com/a.ics";
    QTest::newRow("upper case kept") << "WEBCAL://example.com/a.ics"
                                     << "WEBCAL://example.com/a.ics";
    QTest::newRow("mixed case kept") << "Webcal://example.com/a.ics"
                                     << "Webcal://example.com/a.ics";
    QTest::newRow("http kept") << "http://example.com/webcal://"
                               << "http://example.com/webcal://";
    QTest::newRow("leading blank kept") << " webcal://example.com"
                                        << " webcal://example.com";
}

void TestCalendarFetchThread::webcal_rewrite()
{
    QFETCH(QString, url);
    QFETCH(QString, rewritten);
    QCOMPARE(rewrite_webcal(url), rewritten);
}

void TestCalendarFetchThread::fetchable_address_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("fetchable");
    QTest::newRow("https") << "https://example.com/a.ics" << true;
    QTest::newRow("http with a port") << "http://127.0.0.1:8080/feed" << true;
    QTest::newRow("webcal") << "webcal://example.com/a.ics" << true;
    // Blanks are ignored here although rewrite_webcal() keeps them, so surrounding blanks alone do
    // not make an address unfetchable.
    QTest::newRow("blanks around") << "  https://example.com/a.ics " << true;
    QTest::newRow("scheme alone") << "https://" << false;
    QTest::newRow("scheme being typed") << "http" << false;
    QTest::newRow("no scheme") << "example.com/a.ics" << false;
    QTest::newRow("another scheme") << "ftp://example.com/a.ics" << false;
    QTest::newRow("a local file") << "file:///etc/passwd" << false;
    QTest::newRow("webcal in capitals, which the fetch does not rewrite") << "WEBCAL://example.com/a.ics" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCalendarFetchThread::fetchable_address()
{
    QFETCH(QString, url);
    QFETCH(bool, fetchable);
    QCOMPARE(is_fetchable_feed_url(url), fetchable);
}

// Must run before the worker starts, since the first pass may request a path as soon as the thread
// runs. Each path stands for one kind of answer, which the settings texts pick by name.
void TestCalendarFetchThread::script(LoopbackHttpServer& server)
{
    server.set_reply("/feed", 200, FEED);
    // One event instead of two, so a test can tell from the list's length which feed was read.
    server.set_reply("/other", 200, BAD_UTF8_FEED);
    // A full feed behind the 404: an empty list then shows that the status was judged, not the
    // body.
    server.set_reply("/missing", 404, FEED);
    server.set_reply("/bad-utf8", 200, BAD_UTF8_FEED);
    server.set_hang("/hang");
    server.set_redirect("/r1", "/r2");
    server.set_redirect("/r2", "/r3", 301);
    server.set_redirect("/r3", "/feed", 307);
    server.set_redirect("/to-file", "file:///etc/passwd");

    LoopbackHttpServer::Reply endless;
    endless.body = QByteArray(64 * 1024, 'x');
    endless.endless = true;
    server.set_reply("/endless", endless);
    LoopbackHttpServer::Reply trickle;
    trickle.body = FEED; // some ten seconds
    // The feed has 215 bytes, so one byte per 50 ms would take about 10.75 s, well past the 1500
    // ms deadline, while no single pause comes near the 1000 ms time-out.
    trickle.trickle_ms = 50;
    server.set_reply("/trickle", trickle);
    LoopbackHttpServer::Reply cut_short;
    cut_short.body = FEED;
    // Announces 430 bytes and sends 215. The body is a complete feed in itself, so accepting it
    // would give two titles where the row expects none.
    cut_short.announced_length = FEED.size() * 2;
    server.set_reply("/cut-short", cut_short);
    LoopbackHttpServer::Reply compressed;
    compressed.body = FEED;
    // The body is plain text despite the header, so an empty list shows that the announced
    // encoding alone is refused.
    compressed.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    server.set_reply("/compressed", compressed);
}

void TestCalendarFetchThread::first_pass_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("error"); // null: no line; else a text the line holds
    QTest::addColumn<int>("tls_attempts");

    const QStringList both = {"first", "second"};
    // first_pass() tells these two apart by isNull(): any_error is not null and asks for one error
    // line whatever it says, no_line is null and asks for silence.
    const QString any_error = QStringLiteral("");
    const QString no_line;
    QTest::newRow("200 with events, sorted by start")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/feed"}}})" << both << QStringList{"/feed"}
        << no_line << 0;
    QTest::newRow("404 stores an empty list silently")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/missing"}}})" << QStringList{}
        << QStringList{"/missing"} << no_line << 0;
    QTest::newRow("invalid UTF-8 becomes U+FFFD")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/bad-utf8"}}})"
        << QStringList{QString::fromUtf8("caf\uFFFD\uFFFD!")} << QStringList{"/bad-utf8"} << no_line << 0;
    QTest::newRow("silent server times out")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/hang"}}})" << QStringList{}
        << QStringList{"/hang"} << QStringLiteral("No complete reply header within 1 s") << 0;
    QTest::newRow("endless body stops at the size limit")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/endless"}}})" << QStringList{}
        << QStringList{"/endless"} << QStringLiteral("Reply larger than the size limit of 262144 bytes") << 0;
    QTest::newRow("trickling server stops at the deadline")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/trickle"}}})" << QStringList{}
        << QStringList{"/trickle"} << QStringLiteral("Download not finished within the time limit of 1500 ms") << 0;
    QTest::newRow("body shorter than announced is no list")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/cut-short"}}})" << QStringList{}
        << QStringList{"/cut-short"} << any_error << 0;
    QTest::newRow("compressed body not asked for is no list")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/compressed"}}})" << QStringList{}
        << QStringList{"/compressed"} << QStringLiteral("Reply is encoded as \"gzip\"") << 0;
    QTest::newRow("redirect chain followed")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/r1"}}})" << both
        << QStringList{"/r1", "/r2", "/r3", "/feed"} << no_line << 0;
    QTest::newRow("redirect to a local file refused")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/to-file"}}})" << QStringList{}
        << QStringList{"/to-file"} << any_error << 0;
    QTest::newRow("empty url: no request, empty list")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": ""}}})" << QStringList{} << QStringList{}
        << no_line << 0;
    QTest::newRow("ical_urls: blank entry, then a url")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": " ", "ical_urls": ["  ", "%1/feed"]}}})" << both
        << QStringList{"/feed"} << no_line << 0;
    // The rewritten address speaks TLS to a plain server: a handshake is counted, no request gets
    // through, and the fetch fails. This is how the row sees the https scheme without needing a
    // certificate.
    QTest::newRow("webcal goes out as https")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "webcal://%2/feed"}}})" << QStringList{}
        << QStringList{} << any_error << 1;
    QTest::newRow("upper-case WEBCAL is not rewritten")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "WEBCAL://%2/feed"}}})" << QStringList{}
        << QStringList{} << QStringLiteral("Unsupported URL scheme") << 0;
    QTest::newRow("file url never read")
        << R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "file:///etc/passwd"}}})" << QStringList{}
        << QStringList{} << QStringLiteral("Unsupported URL scheme") << 0;
}

void TestCalendarFetchThread::first_pass()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, requests);
    QFETCH(QString, error);
    QFETCH(int, tls_attempts);

    LoopbackHttpServer server;
    script(server);
    StdoutCapture output;
    QVERIFY(output.is_active());
    CalendarFetchThread worker(settings_for(server, settings), quick_options());
    Receiver receiver(worker);
    worker.start();
    // Generous: the first https attempt loads the TLS backend and fails its handshake against a
    // plain server, which took 5.5 to 21 s under wine.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.updates.size(), 1, 45000);
    worker.stop();

    const EventsByMonitor events = receiver.updates.first();
    // A failed fetch stores an empty list under the display's key, so the key is expected in each
    // row, even where there are no titles.
    QCOMPARE(events.keys(), QStringList{"0"});
    QCOMPARE(::titles(events.value("0")), titles);
    // Under heavy load Qt sometimes sends a request of a redirect chain twice in a row; the
    // order of the distinct requests is what the worker decides.
    QStringList order = server.request_order();
    // std::unique drops neighbours that are equal, turning /r1 /r1 /r2 into /r1 /r2. A path
    // requested again after another one stays in the list.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    QCOMPARE(order.join(u' '), requests.join(u' '));
    for (const QString& path : requests)
        for (const LoopbackHttpServer::Request& request : server.requests(path))
            QCOMPARE(request.headers.value("user-agent"), QByteArray(ICAL_USER_AGENT));
    QVERIFY(server.tls_attempts() >= tls_attempts);
    if (tls_attempts == 0)
        QCOMPARE(server.tls_attempts(), 0);

    const QStringList lines = output.take_lines();
    if (error.isNull()) {
        QCOMPARE(lines, QStringList{});
    } else {
        QCOMPARE(lines.size(), 1);
        // The prefix is 31 characters long, so a longer line has some reason after it. This
        // matters for any_error, which every line contains.
        QVERIFY2(lines[0].startsWith("iCal fetch error on monitor 0: ") && lines[0].size() > 31
                     && lines[0].contains(error),
                 qPrintable(lines[0]));
    }
}

void TestCalendarFetchThread::displays_fetch_in_map_order()
{
    LoopbackHttpServer server;
    script(server);
    // The displays are fetched in the order they are written, 2, 1, 0, with 3 switched off. Only
    // display 2 uses /other, so its request coming first proves the order.
    CalendarFetchThread worker(settings_for(server, R"({"monitors": {
        "2": {"enable_countdown": true, "ical_url": "%1/other"},
        "1": {"enable_countdown": true, "ical_url": "%1/feed"},
        "3": {"enable_countdown": false, "ical_url": "%1/feed"},
        "0": {"enable_countdown": true, "ical_url": "%1/feed"}}})"),
                               quick_options());
    Receiver receiver(worker);
    worker.start();
    QTRY_COMPARE(receiver.updates.size(), 1);
    worker.stop();

    QCOMPARE(server.request_order(), (QStringList{"/other", "/feed", "/feed"}));
    const EventsByMonitor events = receiver.updates.first();
    // The map of results lists its keys sorted, whatever the fetch order was, and a display that
    // was off from the start gets no key.
    QCOMPARE(events.keys(), (QStringList{"0", "1", "2"}));
    QCOMPARE(titles(events.value("0")), (QStringList{"first", "second"}));
    QCOMPARE(titles(events.value("1")), (QStringList{"first", "second"}));
    QCOMPARE(events.value("2").size(), 1);
}

void TestCalendarFetchThread::switched_off_display_keeps_its_list()
{
    LoopbackHttpServer server;
    script(server);
    CalendarFetchThread worker(settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": true, "ical_url": "%1/feed"}}})"),
                               quick_options());
    Receiver receiver(worker);
    worker.start();
    QTRY_COMPARE(receiver.updates.size(), 1);

    // Display 0 off; display 1 on without a feed, so the pass still stores and sends.
    const AppSettings switched_off = settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": false, "ical_url": "%1/feed"},
        "1": {"enable_countdown": true, "ical_url": ""}}})");
    // The worker replaces its settings with these and begins a pass; the update it sends holds the
    // lists it kept as well, not just those stored in this pass.
    worker.trigger_fetch(switched_off);
    QTRY_COMPARE(receiver.updates.size(), 2);
    worker.stop();

    const EventsByMonitor later = receiver.updates.last();
    QCOMPARE(later.keys(), (QStringList{"0", "1"}));
    QCOMPARE(titles(later.value("0")), (QStringList{"first", "second"}));
    QVERIFY(later.value("1").isEmpty());
    QCOMPARE(server.request_count("/feed"), 1);
}

void TestCalendarFetchThread::trigger_fetch_forces_a_pass()
{
    LoopbackHttpServer server;
    script(server);
    const AppSettings settings = settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": true, "ical_url": "%1/feed", "ical_interval": 5}}})");
    // The clock stands still throughout, so the five-minute interval never runs out and each
    // further fetch must come from a trigger.
    TestClock clock;
    CalendarFetchThread worker(settings, quick_options(&clock));
    Receiver receiver(worker);
    worker.start();
    QTRY_COMPARE(receiver.updates.size(), 1);

    // Within the interval, passes go by without fetching.
    QVERIFY(passes_went_by(clock, clock.reads(), 3));
    QCOMPARE(server.request_count("/feed"), 1);
    QCOMPARE(receiver.updates.size(), 1);

    worker.trigger_fetch();
    QTRY_COMPARE(server.request_count("/feed"), 2);
    QTRY_COMPARE(receiver.updates.size(), 2);

    worker.trigger_fetch(settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": true, "ical_url": "%1/other", "ical_interval": 5}}})"));
    QTRY_COMPARE(receiver.updates.size(), 3);
    worker.stop();
    QCOMPARE(server.request_count("/other"), 1);
    QCOMPARE(server.request_count("/feed"), 2);
    QCOMPARE(receiver.updates.last().value("0").size(), 1);
}

// Every due display downloads its feed in full: the worker sends no validators back, so a 304
// can never mean "the list you have is current", and a server's stray one must not keep events
// the feed may have dropped.
void TestCalendarFetchThread::not_modified_is_no_list()
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply tagged;
    tagged.body = FEED;
    tagged.headers = {{"ETag", "\"v1\""}, {"Last-Modified", "Tue, 01 Jan 2030 00:00:00 GMT"}};
    server.set_reply("/feed", tagged);
    StdoutCapture output;
    QVERIFY(output.is_active());
    CalendarFetchThread worker(settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": true, "ical_url": "%1/feed", "ical_interval": 5}}})"),
                               quick_options());
    Receiver receiver(worker);
    worker.start();
    QTRY_COMPARE(receiver.updates.size(), 1);
    QCOMPARE(titles(receiver.updates.last().value("0")), (QStringList{"first", "second"}));

    // From here the same path answers 304 without a body, and the forced pass must end in an empty
    // list, not in the two events of the first reply.
    server.set_reply("/feed", 304, {});
    worker.trigger_fetch();
    QTRY_COMPARE(receiver.updates.size(), 2);
    worker.stop();
    QVERIFY(receiver.updates.last().value("0").isEmpty());
    const QList<LoopbackHttpServer::Request> requests = server.requests("/feed");
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests.last().headers.contains("if-none-match"));
    QVERIFY(!requests.last().headers.contains("if-modified-since"));
    // Like the 404 in first_pass_data(), a 304 prints no error line.
    QCOMPARE(output.take_lines(), QStringList{});
}

void TestCalendarFetchThread::without_countdown_the_worker_sleeps_until_triggered()
{
    LoopbackHttpServer server;
    script(server);
    TestClock clock;
    CalendarFetchThread worker(settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": false, "ical_url": "%1/feed"}}})"),
                               quick_options(&clock));
    Receiver receiver(worker);
    worker.start();
    // Waiting for the clock read of the first pass gives the check below a fixed starting point:
    // any further read would mean a second pass.
    QTRY_COMPARE(clock.reads(), 1);

    // Twenty pauses long: no display counts down, so no pass begins.
    QTest::qWait(200);
    QCOMPARE(clock.reads(), 1);
    QCOMPARE(server.request_count("/feed"), 0);

    worker.trigger_fetch(settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": true, "ical_url": "%1/feed", "ical_interval": 5}}})"));
    QTRY_COMPARE(receiver.updates.size(), 1);
    QCOMPARE(titles(receiver.updates.last().value("0")), (QStringList{"first", "second"}));
    // Counting down again, the worker keeps its pace.
    QVERIFY(passes_went_by(clock, clock.reads(), 3));
    worker.stop();
    QCOMPARE(server.request_count("/feed"), 1);
}

void TestCalendarFetchThread::interval_is_counted_on_the_worker_clock()
{
    LoopbackHttpServer server;
    script(server);
    TestClock clock;
    CalendarFetchThread worker(settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": true, "ical_url": "%1/feed", "ical_interval": 5}}})"),
                               quick_options(&clock));
    Receiver receiver(worker);
    worker.start();
    QTRY_COMPARE(receiver.updates.size(), 1);

    // One second short of the 300 s interval. Advancing before the count is read means that each
    // pass counted below already sees the new time.
    clock.advance(299s);
    QVERIFY(passes_went_by(clock, clock.reads(), 3));
    QCOMPARE(server.request_count("/feed"), 1);

    // Five minutes after the start of the pass that fetched it, the display is due again.
    clock.advance(1s);
    QTRY_COMPARE(receiver.updates.size(), 2);
    worker.stop();
    QCOMPARE(server.request_count("/feed"), 2);
    QCOMPARE(titles(receiver.updates.last().value("0")), (QStringList{"first", "second"}));
}

void TestCalendarFetchThread::stalled_feed_does_not_hold_back_the_next_display()
{
    LoopbackHttpServer server;
    script(server);
    StdoutCapture output;
    CalendarFetchThread worker(settings_for(server, R"({"monitors": {
        "0": {"enable_countdown": true, "ical_url": "%1/trickle"},
        "1": {"enable_countdown": true, "ical_url": "%1/feed"}}})"),
                               quick_options());
    Receiver receiver(worker);
    QElapsedTimer elapsed;
    elapsed.start();
    worker.start();
    // The worker sends one update per pass, after its last display, so the good feed arrives
    // together with the empty list of the stalled one, some 1.5 s after the start.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.updates.size(), 1, 5000);
    worker.stop();

    // The trickle would take ten seconds; the deadline ends it and the pass goes on.
    QVERIFY2(elapsed.elapsed() < 6000, qPrintable(QString::number(elapsed.elapsed())));
    const EventsByMonitor events = receiver.updates.first();
    QVERIFY(events.value("0").isEmpty());
    QCOMPARE(titles(events.value("1")), (QStringList{"first", "second"}));
    QCOMPARE(output.take_lines(),
             QStringList{"iCal fetch error on monitor 0: Download not finished within the time limit of 1500 ms"});
}

void TestCalendarFetchThread::wrong_types_never_stop_the_worker()
{
    LoopbackHttpServer server;
    script(server);
    StdoutCapture output;
    TestClock clock;
    // Display 0 is no record and is skipped. Display 1 counts as switched on by the text "yes",
    // its number is no address, and the list's first two entries are passed over to reach the
    // feed. Display 2 is on, but neither of its address values has the right type, so it stores an
    // empty list. Display 3 is off, since an empty list does not count as on.
    CalendarFetchThread worker(settings_for(server, R"({"monitors": {
        "0": "not a record",
        "1": {"enable_countdown": "yes", "ical_url": 42, "ical_interval": "ten", "ical_urls": [7, null, "%1/feed"]},
        "2": {"enable_countdown": true, "ical_url": ["%1/feed"], "ical_urls": {"a": "%1/feed"}},
        "3": {"enable_countdown": [], "ical_url": "%1/feed"}}})"),
                               quick_options(&clock));
    Receiver receiver(worker);
    worker.start();
    QTRY_COMPARE(receiver.updates.size(), 1);
    const EventsByMonitor events = receiver.updates.first();
    QCOMPARE(events.keys(), (QStringList{"1", "2"}));
    QCOMPARE(titles(events.value("1")), (QStringList{"first", "second"}));
    QVERIFY(events.value("2").isEmpty());

    // A list where the map of displays belongs, then a text in place of the whole settings: the
    // worker must outlive both and still fetch for the valid settings sent after them.
    worker.trigger_fetch(AppSettings(ordered_json::parse(R"({"monitors": [1, 2]})")));
    const int reads = clock.reads();
    worker.trigger_fetch(AppSettings(ordered_json::parse(R"("not settings at all")")));
    // Without a display counting down, a pass begins only when triggered.
    QVERIFY(passes_went_by(clock, reads, 1));
    worker.trigger_fetch(
        settings_for(server, R"({"monitors": {"0": {"enable_countdown": true, "ical_url": "%1/feed"}}})"));
    QTRY_COMPARE(receiver.updates.size(), 2);
    worker.stop();
    QVERIFY(worker.isFinished());
    // One request for display 1 in the first pass and one for display 0 in the last; the malformed
    // settings between them caused none.
    QCOMPARE(server.request_count("/feed"), 2);
    QCOMPARE(output.take_lines(), QStringList{});
}

void TestCalendarFetchThread::stop_is_prompt_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("while sleeping") << "/feed";
    QTest::newRow("while a download hangs") << "/hang";
}

void TestCalendarFetchThread::stop_is_prompt()
{
    // The path column fills "%3" before settings_for() fills "%1", so "%1%3" becomes the server's
    // base address followed by /feed or /hang.
    QFETCH(QString, path);
    LoopbackHttpServer server;
    script(server);
    StdoutCapture output;
    // The program's own pause and time-outs: stop must not wait them out.
    CalendarFetchThread worker(settings_for(server,
                                            QString(R"({"monitors": {
        "0": {"enable_countdown": true, "ical_url": "%1%3"}}})")
                                                .replace("%3", path)));
    Receiver receiver(worker);
    worker.start();
    // For /hang the request's arrival shows that the download is open. For /feed the update is
    // awaited as well, which means the pass has stored its list and the worker goes into its
    // pause.
    QTRY_COMPARE(server.request_count(path), 1);
    if (path == "/feed")
        QTRY_COMPARE(receiver.updates.size(), 1);

    QElapsedTimer clock;
    clock.start();
    worker.stop();
    const qint64 elapsed = clock.elapsed();
    // Well under the rest of the one-second pause, let alone the time-out.
    QVERIFY2(elapsed < 400, qPrintable(QString::number(elapsed)));
    QVERIFY(worker.isFinished());
    // A download cut short by stop is not a feed error.
    QCOMPARE(output.take_lines(), QStringList{});
}

QTEST_GUILESS_MAIN(TestCalendarFetchThread)
#include "tst_calendar_fetch_thread.moc"
