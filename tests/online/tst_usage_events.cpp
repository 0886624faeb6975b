/*
 * Checks how settings become a usage event, and how that event is posted to the collecting server.
 * The first tests compare the JSON body and the URL without sending. The later ones call
 * send_usage_event() with a settings file in a temporary directory, a loopback server in place of
 * the real one and a BackgroundTasks that carries the request. Its return value tells at once
 * whether an event was started, but the request runs in the background, so a test waits for the
 * tasks to go idle before it looks at the server, the output or the file.
 */
#include "online/background_tasks.h"
#include "online/usage_events.h"
#include "settings/settings_store.h"
#include "support/json_metatype.h"
#include "support/loopback_http_server.h"
#include "support/stdout_capture.h"
#include "support/temp_settings_dir.h"

#include <QUuid>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// Has everything needed for sending, so a test that expects silence can take away one thing at a
// time.
UsageEventService service_at(const QString& endpoint)
{
    UsageEventService service;
    service.enabled = true;
    service.measurement_id = "G-TEST123";
    service.api_secret = "AbC-dEf_0123456789xyzW";
    service.endpoint = endpoint;
    service.app_version = "1.0.2";
    return service;
}

ordered_json parse(const char* text)
{
    return ordered_json::parse(text);
}

} // namespace

class TestUsageEvents : public QObject
{
    Q_OBJECT

private slots:
    void body_data();
    void body();
    void missing_client_id_gets_a_fresh_one();
    void url_data();
    void url();
    void event_reaches_the_endpoint_from_the_file();
    void nothing_sent_when_off_data();
    void nothing_sent_when_off();
    void unreachable_endpoint_prints_nothing();
    void events_leave_the_file_alone_data();
    void events_leave_the_file_alone();
};

void TestUsageEvents::body_data()
{
    QTest::addColumn<ordered_json>("settings");
    QTest::addColumn<QString>("event");
    // Compared byte for byte, so the order of the keys and the lack of spaces count as well.
    // ordered_json keeps keys in the order they were inserted.
    QTest::addColumn<QByteArray>("json");

    // Clocks and colours are those of display "0". Here only "1" is set, so its two clocks and its
    // #123456 do not show: the count is 0 and the colours are the defaults. The session id is the
    // first 8 characters of the client id, and the switches are sent as the strings "true" and
    // "false".
    QTest::newRow("app_open, display 0 missing")
        << parse(R"({"monitor": "primary", "stay_on_top": true, "hover_fade": false, "client_id": "0123456789abcdef",
                     "monitors": {"1": {"bg_color": "#123456", "clocks": [{}, {}]}}})")
        << "app_open"
        << QByteArray(R"({"client_id":"0123456789abcdef","user_properties":{"app_version":{"value":"1.0.2"}},)"
                      R"("events":[{"name":"app_open","params":{"engagement_time_msec":"100",)"
                      R"("session_id":"01234567","clock_count":0,"bg_color":"#000000","text_color":"#ffffff",)"
                      R"("display_mode":"primary","stay_on_top":"true","hover_fade":"false"}}]})");
    // A client id shorter than 8 characters serves whole as the session id. The absent stay_on_top
    // is sent as "false".
    QTest::newRow("app_ping, monitor all, display 0 set")
        << parse(R"({"monitor": "all", "hover_fade": true, "client_id": "abc",
                     "monitors": {"0": {"bg_color": "#102030", "text_color": "#fafafa", "clocks": [{}, {}, {}]}}})")
        << "app_ping"
        << QByteArray(R"({"client_id":"abc","user_properties":{"app_version":{"value":"1.0.2"}},)"
                      R"("events":[{"name":"app_ping","params":{"engagement_time_msec":"100",)"
                      R"("session_id":"abc","clock_count":3,"bg_color":"#102030","text_color":"#fafafa",)"
                      R"("display_mode":"all","stay_on_top":"false","hover_fade":"true"}}]})");
    // Values of another type are converted, not refused: the number 1 becomes the display mode
    // "1", and 0 counts as a switch that is off.
    QTest::newRow("empty clocks, display key as number, no monitors")
        << parse(R"({"monitor": 1, "stay_on_top": 0, "client_id": "c", "monitors": {"0": {"clocks": []}}})")
        << "app_ping"
        << QByteArray(R"({"client_id":"c","user_properties":{"app_version":{"value":"1.0.2"}},)"
                      R"("events":[{"name":"app_ping","params":{"engagement_time_msec":"100",)"
                      R"("session_id":"c","clock_count":0,"bg_color":"#000000","text_color":"#ffffff",)"
                      R"("display_mode":"1","stay_on_top":"false","hover_fade":"false"}}]})");
    QTest::newRow("keys missing")
        << parse(R"({"client_id": "c"})") << "app_open"
        << QByteArray(R"({"client_id":"c","user_properties":{"app_version":{"value":"1.0.2"}},)"
                      R"("events":[{"name":"app_open","params":{"engagement_time_msec":"100",)"
                      R"("session_id":"c","clock_count":0,"bg_color":"#000000","text_color":"#ffffff",)"
                      R"("display_mode":"primary","stay_on_top":"false","hover_fade":"false"}}]})");
}

void TestUsageEvents::body()
{
    QFETCH(ordered_json, settings);
    QFETCH(QString, event);
    QFETCH(QByteArray, json);
    QCOMPARE(
        usage_event_request(service_at("http://127.0.0.1:1"), usage_event_body(AppSettings(settings), event, "1.0.2"))
            .body,
        json);
}

void TestUsageEvents::missing_client_id_gets_a_fresh_one()
{
    const ordered_json body = usage_event_body(AppSettings(parse(R"({"monitor": "all"})")), "app_open", "1.0.2");
    const QString client_id = QString::fromStdString(body["client_id"].get<std::string>());
    const QUuid uuid(client_id);
    QVERIFY(!uuid.isNull());
    QCOMPARE(uuid.version(), QUuid::Random);
    // 36 characters are 32 hex digits and 4 hyphens. QUuid also parses the form in braces, which
    // has 38, so the check above would not notice them.
    QCOMPARE(client_id.size(), 36);
    QCOMPARE(QString::fromStdString(body["events"][0]["params"]["session_id"].get<std::string>()), client_id.left(8));
    // A second call with equal settings must differ, since the new id is drawn per call and not
    // remembered.
    QVERIFY(body != usage_event_body(AppSettings(parse(R"({"monitor": "all"})")), "app_open", "1.0.2"));
}

void TestUsageEvents::url_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QByteArray>("url");

    QTest::newRow("base") << "https://www.google-analytics.com"
                          << QByteArray("https://www.google-analytics.com/mp/collect?measurement_id=G-TEST123"
                                        "&api_secret=AbC-dEf_0123456789xyzW");
    // The slash at the end of the endpoint must not be doubled in front of the path.
    QTest::newRow("trailing slash") << "http://127.0.0.1:8080/"
                                    << QByteArray("http://127.0.0.1:8080/mp/collect?measurement_id=G-TEST123"
                                                  "&api_secret=AbC-dEf_0123456789xyzW");
}

void TestUsageEvents::url()
{
    QFETCH(QString, endpoint);
    QFETCH(QByteArray, url);
    QCOMPARE(usage_event_url(service_at(endpoint)).toEncoded(), url);
}

void TestUsageEvents::event_reaches_the_endpoint_from_the_file()
{
    TempSettingsDir dir;
    dir.write_settings(R"({"monitor": "all", "client_id": "fedcba9876543210", "monitors": {"0": {"clocks": [{}]}}})");
    LoopbackHttpServer server;
    server.set_reply("/mp/collect", 204, "");
    BackgroundTasks tasks;

    // True means that the event was handed to `tasks`, not that it arrived; the wait below gives
    // it up to 10 seconds.
    QVERIFY(send_usage_event(service_at(server.url("").toString()), get_settings_path(), "app_open", tasks));
    QVERIFY(tasks.wait_idle(10s));

    const auto requests = server.requests("/mp/collect");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[0].target, QByteArray("/mp/collect?measurement_id=G-TEST123&api_secret=AbC-dEf_0123456789xyzW"));
    QCOMPARE(requests[0].headers.value("content-type"), QByteArray("application/json"));
    const ordered_json body = ordered_json::parse(requests[0].body.toStdString());
    // Both bodies can be equal because the file holds a client id. Without one, each build would
    // draw its own random id.
    QCOMPARE(body, usage_event_body(load_settings(get_settings_path()), "app_open", "1.0.2"));
    QCOMPARE(body["events"][0]["params"]["display_mode"], ordered_json("all"));
    QCOMPARE(body["events"][0]["params"]["clock_count"], ordered_json(1));
}

// Each row lacks one of the three things an event needs: the switch, the measurement id or the
// secret.
void TestUsageEvents::nothing_sent_when_off_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("measurement_id");
    QTest::addColumn<QString>("api_secret");

    QTest::newRow("switch off") << false << "G-TEST123"
                                << "secret";
    QTest::newRow("no measurement id") << true << ""
                                       << "secret";
    QTest::newRow("no secret") << true << "G-TEST123"
                               << "";
}

void TestUsageEvents::nothing_sent_when_off()
{
    QFETCH(bool, enabled);
    QFETCH(QString, measurement_id);
    QFETCH(QString, api_secret);
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/mp/collect", 204, "");
    UsageEventService service = service_at(server.url("").toString());
    service.enabled = enabled;
    service.measurement_id = measurement_id;
    service.api_secret = api_secret;
    BackgroundTasks tasks;

    QVERIFY(!send_usage_event(service, get_settings_path(), "app_open", tasks));
    // There is nothing to wait for when no request is expected, so a fixed pause gives a stray one
    // time to show up.
    QTest::qWait(200);
    QCOMPARE(tasks.started(), 0);
    QCOMPARE(server.request_order().size(), 0);
}

void TestUsageEvents::unreachable_endpoint_prints_nothing()
{
    TempSettingsDir dir;
    // Writes a settings file first, because without one send_usage_event() returns false and the
    // connection would never be tried.
    save_settings(load_settings(get_settings_path()), get_settings_path());
    quint16 closed_port = 0;
    {
        // The server lives only in this block: it supplies a port number, and once it is destroyed
        // it no longer listens there.
        LoopbackHttpServer server;
        closed_port = server.port();
    }
    BackgroundTasks tasks;
    StdoutCapture capture;
    // If the capture were not running, an empty result below would prove nothing.
    QVERIFY(capture.is_active());

    QVERIFY(send_usage_event(
        service_at(QString("http://127.0.0.1:%1").arg(closed_port)), get_settings_path(), "app_ping", tasks));
    // The attempt must have failed before the output is taken, or a message printed late would be
    // missed.
    QVERIFY(tasks.wait_idle(10s));
    QCOMPARE(capture.take(), QByteArray());
}

void TestUsageEvents::events_leave_the_file_alone_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    // False for a file that is absent, cannot be parsed or does not hold a JSON object. An object
    // with missing or empty values is still enough for an event.
    QTest::addColumn<bool>("sent");

    QTest::newRow("file deleted while running") << QByteArray() << false;
    QTest::newRow("file gone bad while running") << QByteArray("{\"monitor\": ") << false;
    QTest::newRow("file a list") << QByteArray("[]") << false;
    QTest::newRow("client id emptied") << QByteArray(R"({"client_id": "", "monitor": "all"})") << true;
    QTest::newRow("older file without monitors") << QByteArray(R"({"client_id": "abc", "font_size": 40})") << true;
}

// A 20-minute ping reads what the file holds, and neither moves it aside nor writes defaults
// or a client id behind the user's back; the file is the program start's to mend.
void TestUsageEvents::events_leave_the_file_alone()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, sent);
    TempSettingsDir dir;
    const QString path = get_settings_path();
    // Null stands for no file at all, so isNull() is asked here, not isEmpty(), which would also
    // be true for a file without content.
    if (!file.isNull())
        dir.write_settings(file);
    LoopbackHttpServer server;
    server.set_reply("/mp/collect", 204, "");
    BackgroundTasks tasks;

    QCOMPARE(send_usage_event(service_at(server.url("").toString()), path, "app_ping", tasks), sent);
    QVERIFY(tasks.wait_idle(10s));

    QCOMPARE(QFileInfo::exists(path), !file.isNull());
    QCOMPARE(dir.read_settings(), file.isNull() ? QByteArray() : file);
    // Lists hidden entries too, so a copy moved aside or a leftover temporary file would show up
    // next to the settings file.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             file.isNull() ? QStringList() : QStringList{"clock_settings.json"});
    const auto requests = server.requests("/mp/collect");
    QCOMPARE(requests.size(), sent ? 1 : 0);
    if (sent) {
        const ordered_json body = ordered_json::parse(requests[0].body.toStdString());
        // In the row with the emptied id the body still carries one, while the file, compared
        // above, keeps its empty string.
        QCOMPARE(body["client_id"].get<std::string>().empty(), false);
    }
}

// Runs the slots under a QCoreApplication, without a GUI. The include below it is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestUsageEvents)
#include "tst_usage_events.moc"
