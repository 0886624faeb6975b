#include "app/clock_manager.h"
#include "online/background_tasks.h"
#include "settings/settings_store.h"
#include "support/loopback_http_server.h"
#include "support/temp_settings_dir.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

OnlineConfig usage_events_to(const LoopbackHttpServer& server)
{
    OnlineConfig config;
    config.usage.enabled = true;
    config.usage.measurement_id = "G-TEST";
    config.usage.api_secret = "test-secret";
    config.usage.endpoint = server.url("").toString();
    config.usage.app_version = "1.0.2";
    return config;
}

} // namespace

class TestManagerOnline : public QObject
{
    Q_OBJECT

private slots:
    void app_open_sent_at_construction();
    void default_build_starts_no_task();
    void shutdown_ends_a_hanging_event_at_once();
    void unread_count_follows_live_settings();
};

void TestManagerOnline::app_open_sent_at_construction()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/mp/collect", 204, "");
    ClockManager manager(get_settings_path(), usage_events_to(server));

    QVERIFY(manager.background_tasks().wait_idle(10s));
    const auto requests = server.requests("/mp/collect");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, QByteArray("/mp/collect?measurement_id=G-TEST&api_secret=test-secret"));
    const ordered_json body = ordered_json::parse(requests[0].body.toStdString());
    QCOMPARE(body["events"][0]["name"], ordered_json("app_open"));
    // The id the first start wrote to the file.
    QCOMPARE(body["client_id"], manager.live_settings()["client_id"]);

    manager.send_ga4_event();
    QVERIFY(manager.background_tasks().wait_idle(10s));
    QCOMPARE(server.request_count("/mp/collect"), 2);
    QCOMPARE(ordered_json::parse(server.requests("/mp/collect")[1].body.toStdString())["events"][0]["name"],
             ordered_json("app_ping"));
}

void TestManagerOnline::default_build_starts_no_task()
{
    const OnlineConfig built = build_online_config();
    if (usage_events_enabled(built.usage))
        QSKIP("this build was configured with a measurement id and secret");
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.send_ga4_event();
    QCOMPARE(manager.background_tasks().started(), 0);
}

void TestManagerOnline::shutdown_ends_a_hanging_event_at_once()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_hang("/mp/collect");
    ClockManager manager(get_settings_path(), usage_events_to(server));
    QTRY_COMPARE(server.request_count("/mp/collect"), 1);
    QCOMPARE(manager.background_tasks().running(), 1);

    QElapsedTimer clock;
    clock.start();
    manager.shutdown();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(manager.background_tasks().running(), 0);
    // Nothing starts once the manager has shut down.
    manager.send_ga4_event();
    QCOMPARE(manager.background_tasks().started(), 1);
}

void TestManagerOnline::unread_count_follows_live_settings()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    QCOMPARE(manager.get_unread_count(), 0);

    AppSettings s = manager.live_settings();
    s["announcements"] = ordered_json::parse(R"([{"id": 7}, {"id": 8, "target": "beta"}, {"id": 9}, "junk"])");
    s["read_announcements"] = ordered_json::parse(R"(["9"])");
    manager.apply_preview(s);
    QCOMPARE(manager.get_unread_count(), 1);
}

QTEST_MAIN(TestManagerOnline)
#include "tst_manager_online.moc"
