/*
 * Tests the manager's online side against a loopback HTTP server: the usage events it sends, how
 * shutdown cuts a hanging one short, and how the unread count shows in the tray badge. Requests
 * run in the background, so tests wait for idle tasks, a request count or an unread count before
 * they read results. The temporary settings folder is created before the manager, which takes its
 * settings path at construction, and being declared first it also outlives the manager.
 */
#include "app/clock_manager.h"
#include "app/tray_icon_image.h"
#include "online/background_tasks.h"
#include "settings/settings_store.h"
#include "support/loopback_http_server.h"
#include "support/temp_settings_dir.h"
#include "support/url_recorder.h"
#include "ui/announcement_box.h"
#include "ui/dialog_announcements.h"
#include "ui/settings_dialog.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// The values are fixed because a test compares the whole request target. The endpoint is the bare
// server address; the sender adds /mp/collect and the query.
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

// Renders at the same size and in the same pixel format as badge(), so comparing the two images
// compares their pixels and nothing else.
QImage tray_image(const ClockManager& manager)
{
    return manager.tray()->icon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage badge(int unread)
{
    return make_tray_icon(load_tray_base_icon(), unread)
        .pixmap(64, 64)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestManagerOnline : public QObject
{
    Q_OBJECT

private slots:
    void app_open_sent_at_construction();
    void default_build_starts_no_task();
    void without_a_config_nothing_is_reached();
    void shutdown_ends_a_hanging_event_at_once();
    void unread_count_follows_live_settings();
    void badge_follows_the_dialog_and_stays_after_closing();
};

void TestManagerOnline::app_open_sent_at_construction()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/mp/collect", 204, "");
    ClockManager manager(get_settings_path(), usage_events_to(server));

    // The constructor's event is sent in the background; without this wait the server might not
    // have seen it yet.
    QVERIFY(manager.background_tasks().wait_idle(10s));
    const auto requests = server.requests("/mp/collect");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, QByteArray("/mp/collect?measurement_id=G-TEST&api_secret=test-secret"));
    const ordered_json body = ordered_json::parse(requests[0].body.toStdString());
    QCOMPARE(body["events"][0]["name"], ordered_json("app_open"));
    // The id the first start wrote to the file.
    QCOMPARE(body["client_id"], manager.live_settings()["client_id"]);

    // The constructor's event is named app_open, one asked for later app_ping.
    manager.send_ga4_event();
    QVERIFY(manager.background_tasks().wait_idle(10s));
    QCOMPARE(server.request_count("/mp/collect"), 2);
    QCOMPARE(ordered_json::parse(server.requests("/mp/collect")[1].body.toStdString())["events"][0]["name"],
             ordered_json("app_ping"));
}

void TestManagerOnline::default_build_starts_no_task()
{
    const OnlineConfig built = build_online_config();
    // Has to come before the manager is made: with a real id and secret, its constructor would
    // already send an event.
    if (usage_events_enabled(built.usage))
        QSKIP("this build was configured with a measurement id and secret");
    TempSettingsDir dir;
    ClockManager manager(get_settings_path(), built);
    manager.send_ga4_event();
    QCOMPARE(manager.background_tasks().started(), 0);
}

void TestManagerOnline::without_a_config_nothing_is_reached()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.send_ga4_event();
    QCOMPARE(manager.background_tasks().started(), 0);
    QVERIFY(manager.online_config().announcements.api_url.isEmpty());
}

void TestManagerOnline::shutdown_ends_a_hanging_event_at_once()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_hang("/mp/collect");
    ClockManager manager(get_settings_path(), usage_events_to(server));
    // Shutdown must meet a request that is already hanging at the server; called earlier, it might
    // end a task that had not sent anything yet.
    QTRY_COMPARE(server.request_count("/mp/collect"), 1);
    QCOMPARE(manager.background_tasks().running(), 1);

    QElapsedTimer clock;
    clock.start();
    manager.shutdown();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(manager.background_tasks().running(), 0);
    // Nothing starts once the manager has shut down.
    manager.send_ga4_event();
    // started() still includes tasks that have ended, so 1 stands for the constructor's event
    // alone.
    QCOMPARE(manager.background_tasks().started(), 1);
}

void TestManagerOnline::unread_count_follows_live_settings()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    QCOMPARE(manager.get_unread_count(), 0);

    AppSettings s = manager.live_settings();
    // One of the four entries counts as unread, 7: entry 8 is aimed at "beta", 9 has a read mark
    // and "junk" is not an object. Read marks hold ids as text, so "9" has to match the number 9.
    s["announcements"] = ordered_json::parse(R"([{"id": 7}, {"id": 8, "target": "beta"}, {"id": 9}, "junk"])");
    s["read_announcements"] = ordered_json::parse(R"(["9"])");
    manager.apply_preview(s);
    QCOMPARE(manager.get_unread_count(), 1);
}

void TestManagerOnline::badge_follows_the_dialog_and_stays_after_closing()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({"announcements": [{"id": 1, "url": "https://news.example/1"}, {"id": 2},
                                                        {"id": 3, "target": "beta"}, {"id": 4}]})");
    // Usage events are left unconfigured, so this test deals with the announcements request alone.
    OnlineConfig config;
    config.announcements = {server.url("/exec").toString(), "veltrino"};
    ClockManager manager(get_settings_path(), config);
    UrlRecorder browser;
    QCOMPARE(tray_image(manager), badge(0));

    manager.open_settings(0);
    SettingsDialog* dialog = manager.open_settings_dialog();
    QVERIFY(dialog);
    // The reply comes in through the event loop, so the count is polled. It reaches 3 and not 4,
    // since announcement 3 is aimed at "beta".
    QTRY_COMPARE(manager.get_unread_count(), 3);
    QCOMPARE(tray_image(manager), badge(3));
    QCOMPARE(server.requests("/exec").value(0).target, QByteArray("/exec?key=&app=veltrino"));

    // The newest stands first, so the link belongs to announcement 1 at the bottom.
    dialog->announcements().box()->findChild<QPushButton*>("announcement_link")->click();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl("https://news.example/1")});
    QCOMPARE(manager.get_unread_count(), 2);
    QCOMPARE(tray_image(manager), badge(2));
    // The read mark reaches the file with the click itself, before any save, and as the text "1".
    QCOMPARE(load_settings(get_settings_path())["read_announcements"], ordered_json::parse(R"(["1"])"));

    // Closed without saving: the other settings go back, the announcements and marks stay.
    dialog->reject();
    QCOMPARE(manager.get_unread_count(), 2);
    // The stored list keeps the "beta" announcement too: 4 entries, of which 2 and 4 are still
    // unread. Filtering belongs to the counting, not to the storing.
    QCOMPARE(manager.live_settings()["announcements"].size(), 4u);
    QCOMPARE(tray_image(manager), badge(2));
}

QTEST_MAIN(TestManagerOnline)
#include "tst_manager_online.moc"
