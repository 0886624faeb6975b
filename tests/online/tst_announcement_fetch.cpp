/*
 * Checks the way announcements are fetched: building the request address, judging a reply, trying
 * again after failures, and handing the result to a receiver from a background task. The first two
 * steps are tested on plain values from tables. The fetch itself runs against a loopback server
 * that counts requests, with a clock showing whether pauses were taken. A fetch gives a list or
 * nothing, so request counts and elapsed time are what tell one failure path from another.
 * Background results arrive as queued calls, so those tests must run the event loop before they
 * see them.
 */
#include "online/announcement_fetch.h"
#include "online/announcements.h"
#include "online/background_tasks.h"
#include "online/cancel_token.h"
#include "settings/json_format.h"
#include "settings/records.h"
#include "support/loopback_http_server.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Makes the type usable as a test table column. The macro has to stand outside any namespace and
// before the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(AnnouncementReplyKind)
Q_DECLARE_METATYPE(HttpResult)

namespace {

// Long enough to show up in measured time, short enough to sit through twice in each row of
// failures().
constexpr auto SHORT_PAUSE = 400ms;

// Fields not set here keep their defaults; failures() relies on that for max_body.
AnnouncementFetchPolicy short_pauses()
{
    AnnouncementFetchPolicy policy;
    policy.timeout = 2s;
    policy.pause_after_failure = SHORT_PAUSE;
    return policy;
}

HttpResult answer(int status, const QByteArray& body)
{
    HttpResult result;
    result.status = status;
    result.body = body;
    return result;
}

} // namespace

class TestAnnouncementFetch : public QObject
{
    Q_OBJECT

private slots:
    void request_url_data();
    void request_url();
    void replies_data();
    void replies();
    void good_reply_in_one_attempt();
    void failures_data();
    void failures();
    void reply_without_announcements_takes_no_pauses();
    void cancel_ends_fetch_during_pause();
    void address_that_may_not_be_requested_fails_at_once_data();
    void address_that_may_not_be_requested_fails_at_once();
    void background_result_reaches_a_living_receiver();
    void background_result_for_a_gone_receiver_is_dropped();
    void background_fetch_after_close_reports_nothing();
    void no_service_starts_nothing();
};

void TestAnnouncementFetch::request_url_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("plain") << "veltrino" << QByteArray("https://svc.example/exec?key=&app=veltrino");
    QTest::newRow("kept characters") << "A-z_0.9~/x" << QByteArray("https://svc.example/exec?key=&app=A-z_0.9~/x");
    // Left as they are, these characters would end the value or the query early, so the server
    // would see a different app.
    QTest::newRow("query characters") << "a&b=c?d#e"
                                      << QByteArray("https://svc.example/exec?key=&app=a%26b%3Dc%3Fd%23e");
    // A plus is escaped too, since form decoding reads a bare one as a blank.
    QTest::newRow("blank and plus") << "a b+c" << QByteArray("https://svc.example/exec?key=&app=a%20b%2Bc");
    QTest::newRow("UTF-8") << "時計" << QByteArray("https://svc.example/exec?key=&app=%E6%99%82%E8%A8%88");
    QTest::newRow("empty") << "" << QByteArray("https://svc.example/exec?key=&app=");
}

void TestAnnouncementFetch::request_url()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, encoded);
    const QUrl url = announcements_request_url({"https://svc.example/exec", code});
    QVERIFY(url.isValid());
    // Compares the encoded bytes, because QUrl's readable form may show some escapes decoded.
    QCOMPARE(url.toEncoded(), encoded);
}

void TestAnnouncementFetch::replies_data()
{
    QTest::addColumn<HttpResult>("result");
    QTest::addColumn<AnnouncementReplyKind>("kind");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("first_id"); // of the first entry kept; 0: not checked

    HttpResult no_connection;
    no_connection.error = "Connection refused";
    // Used with error statuses as well, so that those rows fail by their status alone. The text
    // among the records is counted as an entry: three are kept, not two.
    const QByteArray good = R"({"status": "ok", "announcements": [{"id": 1}, "junk", {"id": 2}]})";
    QTest::newRow("no connection") << no_connection << AnnouncementReplyKind::Failed << 0 << 0;
    QTest::newRow("404") << answer(404, good) << AnnouncementReplyKind::Failed << 0 << 0;
    QTest::newRow("500") << answer(500, good) << AnnouncementReplyKind::Failed << 0 << 0;
    // A success status is not enough; an empty body is not JSON.
    QTest::newRow("204 empty body") << answer(204, "") << AnnouncementReplyKind::Failed << 0 << 0;
    QTest::newRow("not JSON") << answer(200, "<html>error</html>") << AnnouncementReplyKind::Failed << 0 << 0;
    QTest::newRow("cut short") << answer(200, R"({"announcements": [{"id": 1})") << AnnouncementReplyKind::Failed << 0
                               << 0;
    // E9 opens a three-byte sequence in UTF-8, but a quote follows it, so the body is refused
    // rather than repaired.
    QTest::newRow("invalid UTF-8") << answer(200, "{\"announcements\": [{\"message\": \"caf\xe9\"}]}")
                                   << AnnouncementReplyKind::Failed << 0 << 0;
    // A member of the wrong type counts as a failure, while a missing member is an answer without
    // announcements. The fetch pauses after the first kind and not after the second.
    QTest::newRow("announcements a text")
        << answer(200, R"({"announcements": "none"})") << AnnouncementReplyKind::Failed << 0 << 0;
    QTest::newRow("announcements null") << answer(200, R"({"announcements": null})") << AnnouncementReplyKind::Failed
                                        << 0 << 0;
    QTest::newRow("announcements a record")
        << answer(200, R"({"announcements": {"id": 1}})") << AnnouncementReplyKind::Failed << 0 << 0;
    QTest::newRow("no member") << answer(200, R"({"status": "busy"})") << AnnouncementReplyKind::NoAnnouncements << 0
                               << 0;
    // Valid JSON that is not an object has no such member, so it is treated like an object lacking
    // it.
    QTest::newRow("a list, not a record")
        << answer(200, R"([{"id": 1}])") << AnnouncementReplyKind::NoAnnouncements << 0 << 0;
    QTest::newRow("a number") << answer(200, "42") << AnnouncementReplyKind::NoAnnouncements << 0 << 0;
    QTest::newRow("empty list") << answer(200, R"({"announcements": []})") << AnnouncementReplyKind::Announcements << 0
                                << 0;
    QTest::newRow("entries kept as received") << answer(200, good) << AnnouncementReplyKind::Announcements << 3 << 0;
    QTest::newRow("201") << answer(201, good) << AnnouncementReplyKind::Announcements << 3 << 0;

    // Bounds: the settings file's depth, MAX_ANNOUNCEMENTS entries, the list's share of the file.
    const auto deep_entry = [](int depth) {
        // The reply's object, the list and the entry's record make three levels.
        return R"({"announcements": [{"id": 1, "x": )" + QByteArray(depth - 3, '[') + QByteArray(depth - 3, ']')
               + "}]}";
    };
    // For a depth of 5 the helper would add two lists inside the three fixed levels. This row and
    // the next hold the limit from both sides: exactly at it passes, one more fails.
    QTest::newRow("nested to the file's depth")
        << answer(200, deep_entry(MAX_JSON_NESTING)) << AnnouncementReplyKind::Announcements << 1 << 0;
    QTest::newRow("nested one past it") << answer(200, deep_entry(MAX_JSON_NESTING + 1))
                                        << AnnouncementReplyKind::Failed << 0 << 0;
    // The good entry in front does not save the reply: it is refused whole, not trimmed to what
    // fits.
    QTest::newRow("one entry, then a list 600 deep")
        << answer(200, R"({"announcements": [{"id": 1}, )" + QByteArray(600, '[') + QByteArray(600, ']') + "]}")
        << AnnouncementReplyKind::Failed << 0 << 0;
    // Nesting like this must come back as an ordinary failure and not exhaust the stack.
    QTest::newRow("nested 100,000 deep") << answer(
        200, R"({"announcements": )" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")
                                         << AnnouncementReplyKind::Failed << 0 << 0;
    // Ids rise along the list, so the newest entries are the last ones. The closing brackets are
    // added in the row itself.
    QByteArray many = R"({"announcements": [)";
    for (int id = 1; id <= 25000; ++id)
        many += (id > 1 ? "," : "") + QByteArray(R"({"id": )") + QByteArray::number(id) + R"(, "message": "m"})";
    // Too many entries shorten the list instead of failing it. With a limit of 100, say, ids 24901
    // to 25000 would stay and the first kept would be 25000 - 100 + 1 = 24901.
    QTest::newRow("25,000 entries: the newest kept") << answer(200, many + "]}") << AnnouncementReplyKind::Announcements
                                                     << MAX_ANNOUNCEMENTS << 25000 - MAX_ANNOUNCEMENTS + 1;
    // Plain ASCII takes one byte a character in the file as well, so these 921,600 bytes still
    // fit.
    QTest::newRow("message of 900 KiB") << answer(
        200, R"({"announcements": [{"message": ")" + QByteArray(900 * 1024, 'x') + R"("}]})")
                                        << AnnouncementReplyKind::Announcements << 1 << 0;
    // Japanese text takes six bytes a character in the file (\uXXXX), twice what the reply takes.
    QByteArray japanese;
    // 200,000 characters of three bytes make 600,000 bytes in the reply and 1,200,000 in the file.
    // The row thus fails although its reply is smaller than the 900 KiB one that passes.
    for (int i = 0; i < 200000; ++i)
        japanese += "日";
    QTest::newRow("600 kB of Japanese, past the list's share of the file")
        << answer(200, R"({"announcements": [{"message": ")" + japanese + R"("}]})") << AnnouncementReplyKind::Failed
        << 0 << 0;
    // 5 kB that lay out to 5 MB: each empty list 400 levels in takes a line of 1.6 kB.
    QTest::newRow("many empty lists deep inside")
        << answer(200,
                  R"({"announcements": [{"x": )" + QByteArray(400, '[') + QByteArray("[],").repeated(3000) + "[]"
                      + QByteArray(400, ']') + "}]}")
        << AnnouncementReplyKind::Failed << 0 << 0;
}

void TestAnnouncementFetch::replies()
{
    QFETCH(HttpResult, result);
    QFETCH(AnnouncementReplyKind, kind);
    QFETCH(int, entries);
    QFETCH(int, first_id);
    const AnnouncementReply reply = read_announcements_reply(result);
    QCOMPARE(reply.kind, kind);
    // The remaining columns only mean something when a list was kept.
    if (kind != AnnouncementReplyKind::Announcements)
        return;
    QCOMPARE(int(reply.announcements.size()), entries);
    if (first_id > 0)
        QCOMPARE(reply.announcements.front()["id"], ordered_json(first_id));
    // Whatever is kept, the settings file can hold and read back.
    AppSettings settings = DEFAULT_SETTINGS;
    // Ties the reader's bounds to those of the settings file: if either changes alone, a list
    // could be accepted here that cannot be saved. An empty refusal text means the file takes it.
    settings["announcements"] = reply.announcements;
    QCOMPARE(QString::fromStdString(settings_file_refusal(settings.json())), QString());
}

void TestAnnouncementFetch::good_reply_in_one_attempt()
{
    LoopbackHttpServer server;
    const QByteArray body = R"({"announcements": [{"id": 1, "message": "こんにちは", "extra": {"kept": true}}]})";
    server.set_reply("/exec", 200, body);
    CancelToken cancel;

    const std::optional<ordered_json> list
        = fetch_announcements(announcements_request_url({server.url("/exec").toString(), "veltrino"}), cancel);

    QVERIFY(list);
    // Compares the whole list, so the unknown member "extra" has to come through unchanged.
    QCOMPARE(*list, ordered_json::parse(body.toStdString())["announcements"]);
    const auto requests = server.requests("/exec");
    // A single request shows that success ends the attempts.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, QByteArray("/exec?key=&app=veltrino"));
}

void TestAnnouncementFetch::failures_data()
{
    // The text picks a branch in failures(). A kind without its own branch lands in the last one,
    // where the server hangs.
    QTest::addColumn<QString>("kind");

    QTest::newRow("status 500") << "500";
    QTest::newRow("not JSON") << "html";
    QTest::newRow("body over the limit") << "large";
    QTest::newRow("endless body") << "endless";
    QTest::newRow("no answer within the time-out") << "hang";
}

// Three attempts with a pause after the first two only; the fetch then gives nothing.
void TestAnnouncementFetch::failures()
{
    QFETCH(QString, kind);
    LoopbackHttpServer server;
    AnnouncementFetchPolicy policy = short_pauses();
    QUrl url = server.url("/exec");
    if (kind == "500") {
        // The body would be acceptable with a success status, so only the 500 can cause the
        // failure.
        server.set_reply("/exec", 500, R"({"announcements": []})");
    } else if (kind == "html") {
        server.set_reply("/exec", 200, "<html>quota</html>");
    } else if (kind == "large") {
        // A valid reply, only too long.
        server.set_reply("/exec", 200, R"({"announcements": [], "pad": ")" + QByteArray(policy.max_body, 'x') + "\"}");
    } else if (kind == "endless") {
        LoopbackHttpServer::Reply reply;
        reply.body = QByteArray(64 * 1024, 'x');
        reply.endless = true;
        server.set_reply("/exec", reply);
    } else {
        server.set_hang("/exec");
        // Three attempts then wait about 0.9 s together instead of 6 s.
        policy.timeout = 300ms;
    }
    CancelToken cancel;
    QElapsedTimer clock;
    clock.start();
    const std::optional<ordered_json> list = fetch_announcements(url, cancel, policy);
    const qint64 elapsed = clock.elapsed();

    QVERIFY(!list);
    QCOMPARE(server.request_count("/exec"), 3);
    // Two pauses of 400 ms make 800 ms, and the check accepts 750 ms and up, leaving 50 ms for
    // timers that fire early. The upper bound is wide because it only has to rule out waiting for
    // the download's deadline.
    const qint64 pauses = 2 * std::chrono::milliseconds(SHORT_PAUSE).count();
    // An endless body ends at the size limit, long before the download's two-minute deadline
    // (under wine, loopback reads of it took several seconds).
    QVERIFY2(elapsed >= pauses - 50 && elapsed < pauses + 20000, qPrintable(QString::number(elapsed)));
}

void TestAnnouncementFetch::reply_without_announcements_takes_no_pauses()
{
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({"error": "no such app"})");
    CancelToken cancel;
    AnnouncementFetchPolicy policy = short_pauses();
    // Longer than the 3 s allowed below, so even one pause would fail the test. The attempts are
    // still repeated, three in all.
    policy.pause_after_failure = 5s;
    QElapsedTimer clock;
    clock.start();

    QVERIFY(!fetch_announcements(server.url("/exec"), cancel, policy));

    QCOMPARE(server.request_count("/exec"), 3);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

void TestAnnouncementFetch::cancel_ends_fetch_during_pause()
{
    LoopbackHttpServer server;
    server.set_reply("/exec", 500, "");
    CancelToken cancel;
    AnnouncementFetchPolicy policy = short_pauses();
    policy.pause_after_failure = 60s;
    // Waits for the first request to be counted, then 100 ms more so that the reply is read and
    // the 60 s pause has begun. Cancelling sooner could hit the request instead of the pause.
    std::thread canceller([&] {
        while (server.request_count("/exec") < 1)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
        cancel.cancel();
    });
    QElapsedTimer clock;
    clock.start();
    // Kept in a variable because a failing QVERIFY returns at once, and leaving with the thread
    // not yet joined would end the program. The thread also uses server and cancel by reference,
    // so it must finish before they go.
    const bool got = fetch_announcements(server.url("/exec"), cancel, policy).has_value();
    canceller.join();

    QVERIFY(!got);
    // No further attempt may follow once the token is cancelled.
    QCOMPARE(server.request_count("/exec"), 1);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

// Addresses a fetch has to turn down itself, without waiting between attempts; no server is set up
// for them.
void TestAnnouncementFetch::address_that_may_not_be_requested_fails_at_once_data()
{
    QTest::addColumn<QString>("service");

    QTest::newRow("no service configured") << "";
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("no host") << "http:///exec";
}

void TestAnnouncementFetch::address_that_may_not_be_requested_fails_at_once()
{
    QFETCH(QString, service);
    CancelToken cancel;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!fetch_announcements(announcements_request_url({service, "veltrino"}), cancel));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestAnnouncementFetch::background_result_reaches_a_living_receiver()
{
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({"announcements": [{"id": 1}]})");
    BackgroundTasks tasks;
    QObject receiver;
    std::optional<ordered_json> got;
    int calls = 0;
    QThread* thread = nullptr;
    // The callback writes to locals by reference, so the test must not return before it has run;
    // QTRY_COMPARE runs the event loop until it has, or its time-out passes.
    fetch_announcements_in_background(tasks, server.url("/exec"), &receiver, [&](std::optional<ordered_json> list) {
        got = std::move(list);
        thread = QThread::currentThread();
        ++calls;
    });
    QTRY_COMPARE(calls, 1);
    QVERIFY(got);
    QCOMPARE(*got, ordered_json::parse(R"([{"id": 1}])"));
    // The callback runs in the thread of the receiver, here the test's own, so callers may touch
    // their objects in it without locking.
    QCOMPARE(thread, QThread::currentThread());
}

void TestAnnouncementFetch::background_result_for_a_gone_receiver_is_dropped()
{
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({"announcements": []})");
    BackgroundTasks tasks;
    int calls = 0;
    {
        // The inner scope destroys the receiver before the event loop gets a chance to deliver the
        // result.
        QObject receiver;
        fetch_announcements_in_background(
            tasks, server.url("/exec"), &receiver, [&calls](std::optional<ordered_json>) { ++calls; });
        // The result is queued, not yet handed over, when the receiver goes.
        QVERIFY(tasks.wait_idle(10s));
        // Shows that the fetch did take place, so that zero calls at the end means a dropped
        // result and not a task that never ran.
        QCOMPARE(server.request_count("/exec"), 1);
    }
    // Runs the event loop, giving a call that was wrongly kept the time to arrive.
    QTest::qWait(100);
    QCOMPARE(calls, 0);
}

void TestAnnouncementFetch::background_fetch_after_close_reports_nothing()
{
    BackgroundTasks tasks;
    // Closed before the fetch is asked for, so no task can take it; the receiver is still told,
    // with an empty result.
    tasks.close();
    QObject receiver;
    int calls = 0;
    // Starts as true so that the final check can pass only if the callback set it.
    bool had_list = true;
    fetch_announcements_in_background(
        tasks, QUrl("http://127.0.0.1:1/exec"), &receiver, [&](std::optional<ordered_json> list) {
            ++calls;
            had_list = list.has_value();
        });
    QCOMPARE(calls, 0); // queued, not called on the spot
    QTRY_COMPARE(calls, 1);
    QVERIFY(!had_list);
}

// The default build names no service: the dialog asks nothing, not even the name server, and a
// manual refresh still hears back.
void TestAnnouncementFetch::no_service_starts_nothing()
{
    const QUrl url = announcements_request_url({"", "veltrino"});
    QVERIFY(url.isEmpty());
    BackgroundTasks tasks;
    QObject receiver;
    int calls = 0;
    bool had_list = true;
    fetch_announcements_in_background(tasks, url, &receiver, [&](std::optional<ordered_json> list) {
        ++calls;
        had_list = list.has_value();
    });
    // Checked before the event loop runs: the empty address is recognised on the spot, without
    // starting a task.
    QCOMPARE(tasks.started(), 0);
    // The caller gets its answer through the event loop here too, so it can handle this case like
    // an ordinary failure.
    QTRY_COMPARE(calls, 1);
    QVERIFY(!had_list);
}

// Creates a QCoreApplication, which the queued calls need for their event loop, but no GUI.
QTEST_GUILESS_MAIN(TestAnnouncementFetch)
#include "tst_announcement_fetch.moc"
