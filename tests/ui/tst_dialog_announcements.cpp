/*
 * Runs the announcement part of the settings dialog against a loopback server, from the background
 * fetch to the box, the unread count and the settings file. Creating the dialog starts an
 * automatic fetch through AnnouncementsHost, which also receives the lists the dialog hands over
 * and counts those handovers. Results come back through the event loop, so a test decides when
 * they are handled: wait_idle() only waits for the fetches to end, while qWait() and the QTRY
 * macros let the deliveries through. The settings directory, server and host are set up before the
 * dialog because it uses them from its construction on.
 */
#include "online/announcements.h"
#include "online/background_tasks.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "support/loopback_http_server.h"
#include "support/temp_settings_dir.h"
#include "support/url_recorder.h"
#include "ui/announcement_box.h"
#include "ui/dialog_announcements.h"
#include "ui/general_tab.h"
#include "ui/settings_dialog.h"
#include "ui/settings_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// A fetch runs on a thread of its own with a network manager of its own, which under wine takes
// seconds to set up on a busy machine.
constexpr int FETCH_WAIT_MS = 20000;

// A manager for the dialog: live settings it only keeps, and real background fetches from a
// loopback server with short time-outs and pauses.
class AnnouncementsHost : public SettingsHost
{
public:
    explicit AnnouncementsHost(QUrl url)
        : service_url(std::move(url))
    {
        // A fetch that gets no answer makes three attempts, so it takes 900 ms plus the pauses
        // here, well within the ten seconds the tests allow for wait_idle().
        policy.timeout = 300ms;
        policy.pause_after_failure = 200ms;
    }

    void apply_preview(const AppSettings& settings) override
    {
        // Replaces the whole live copy, announcements included, so a preview can change the unread
        // count as well.
        live = settings;
    }
    void adopt_announcements(const ordered_json& announcements, const ordered_json& read) override
    {
        // Touches just the two announcement keys and leaves the other live settings alone. The
        // counter goes up even when the list is the same as before, which lets the tests detect a
        // handover without a change.
        set_value(live, keys::ANNOUNCEMENTS, announcements);
        set_value(live, keys::READ_ANNOUNCEMENTS, read);
        ++adoptions;
    }
    QString settings_path() const override
    {
        return get_settings_path();
    }
    void update_autostart(bool) override
    {
    }
    void start_announcement_fetch(QObject* receiver, AnnouncementsDelivery done) override
    {
        // The receiver travels with the callback so that a result can be dropped once that object
        // is gone; the last test depends on this. The time-outs come from the policy above.
        fetch_announcements_in_background(tasks, service_url, receiver, std::move(done), policy);
    }

    int unread() const
    {
        // Worked out from the live settings on each call, so it shows what the dialog has really
        // handed over.
        return unread_count(live);
    }

    QUrl service_url;
    AnnouncementFetchPolicy policy;
    BackgroundTasks tasks;
    AppSettings live = DEFAULT_SETTINGS;
    int adoptions = 0;
};

// Works on a copy of the defaults. Both arguments are JSON text, and a malformed literal throws
// here instead of producing an empty list.
AppSettings with_announcements(const char* announcements, const char* read = "[]")
{
    AppSettings settings = DEFAULT_SETTINGS;
    set_value(settings, keys::CLIENT_ID, "test-client");
    set_value(settings, keys::ANNOUNCEMENTS, ordered_json::parse(announcements));
    set_value(settings, keys::READ_ANNOUNCEMENTS, ordered_json::parse(read));
    return settings;
}

// Gives an empty list when there is no box, so callers can compare without checking for one first.
QStringList shown_messages(const SettingsDialog& dialog)
{
    QStringList texts;
    if (AnnouncementBox* box = dialog.announcements().box()) {
        for (const QLabel* label : box->findChildren<QLabel*>("announcement_message"))
            texts.append(label->text());
    }
    return texts;
}

ordered_json file_json(const TempSettingsDir& dir)
{
    // The last argument turns parse exceptions off: text that is not JSON, an empty file included,
    // comes back as a discarded value.
    return ordered_json::parse(dir.read_settings().toStdString(), nullptr, false);
}

} // namespace

class TestDialogAnnouncements : public QObject
{
    Q_OBJECT

private slots:
    void opening_shows_stored_list_then_the_fetched_one();
    void failed_automatic_fetch_changes_nothing();
    void empty_reply_removes_box_and_badge();
    void manual_refresh_writes_the_file();
    void failed_manual_refresh_restores_the_button();
    void link_click_opens_writes_and_lowers_badge_data();
    void link_click_opens_writes_and_lowers_badge();
    void marking_a_read_announcement_writes_nothing();
    void result_after_the_dialog_is_gone_is_dropped();
};

void TestDialogAnnouncements::opening_shows_stored_list_then_the_fetched_one()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({"announcements": [{"id": 1, "message": "A"}, {"id": 2, "message": "B"},
                                                        {"id": 3, "message": "C", "target": "無料"}]})");
    AnnouncementsHost host(server.url("/exec"));
    SettingsDialog dialog(host, with_announcements(R"([{"id": 9, "message": "stored"}])"));

    // Built once from the stored list before any fetch, and handed to the manager.
    QCOMPARE(shown_messages(dialog), QStringList{"stored"});
    QCOMPARE(host.adoptions, 1);
    QCOMPARE(host.unread(), 1);

    // The newest id comes first. Entry 3, which carries a target, is neither shown nor counted as
    // unread.
    QTRY_COMPARE_WITH_TIMEOUT(shown_messages(dialog), (QStringList{"B", "A"}), FETCH_WAIT_MS);
    QCOMPARE(host.unread(), 2);
    // The working copy keeps the list as it was fetched, with all three entries; leaving one out
    // is a matter of display and counting.
    QCOMPARE(dialog.working_copy()["announcements"].size(), 3u);
    // The automatic fetch never writes the file.
    QVERIFY(dir.read_settings().isEmpty());
}

void TestDialogAnnouncements::failed_automatic_fetch_changes_nothing()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/exec", 500, "");
    AnnouncementsHost host(server.url("/exec"));
    SettingsDialog dialog(host, with_announcements(R"([{"id": 9, "message": "stored"}])"));
    const int adoptions = host.adoptions;

    QVERIFY(host.tasks.wait_idle(10s));
    // The fetch has ended, but a result could still be queued. Running the event loop gives it the
    // chance to arrive before the checks that nothing changed.
    QTest::qWait(50);
    // The first attempt and two retries; a 500 reply is retried like a time-out.
    QCOMPARE(server.request_count("/exec"), 3);
    QCOMPARE(host.adoptions, adoptions);
    QCOMPARE(shown_messages(dialog), QStringList{"stored"});
    QVERIFY(dir.read_settings().isEmpty());
}

void TestDialogAnnouncements::empty_reply_removes_box_and_badge()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({"announcements": []})");
    AnnouncementsHost host(server.url("/exec"));
    // Entries without a message still get a box and still count as unread.
    SettingsDialog dialog(host, with_announcements(R"([{"id": 1}, {"id": 2}])"));
    QVERIFY(dialog.announcements().box());
    QCOMPARE(host.unread(), 2);

    QTRY_VERIFY_WITH_TIMEOUT(!dialog.announcements().box(), FETCH_WAIT_MS);
    QCOMPARE(host.unread(), 0);
    // The layout must be empty too, so that no widget or spacer of the box stays behind in the
    // tab.
    QCOMPARE(dialog.general_tab()->announcement_layout->count(), 0);
}

void TestDialogAnnouncements::manual_refresh_writes_the_file()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    // A hanging server makes the automatic fetch end without a list, so "new" can only come from
    // the manual refresh below.
    server.set_hang("/exec");
    AnnouncementsHost host(server.url("/exec"));
    SettingsDialog dialog(host, with_announcements(R"([{"id": 1, "message": "old"}])"));
    QVERIFY(host.tasks.wait_idle(10s)); // the automatic fetch timed out three times
    // An edit previewed but not saved also reaches the file with the refresh.
    dialog.general_tab()->hover_check->click();

    // Set only after the automatic fetch has ended; earlier, one of its retries could have picked
    // up this reply.
    server.set_reply("/exec", 200, R"({"announcements": [{"id": 2, "message": "new"}]})");
    QPushButton* refresh = dialog.announcements().box()->refresh_button();
    refresh->click();
    // Checked before the event loop runs again: the button changes within the click itself, ahead
    // of any reply.
    QCOMPARE(refresh->text(), QString("更新中..."));
    QVERIFY(!refresh->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(shown_messages(dialog), QStringList{"new"}, FETCH_WAIT_MS);
    // The new list rebuilds the box, so the button is looked up again and the old pointer is not
    // used any more.
    QPushButton* rebuilt = dialog.announcements().box()->refresh_button();
    QCOMPARE(rebuilt->text(), QString("↻ 更新"));
    QVERIFY(rebuilt->isEnabled());
    const ordered_json saved = file_json(dir);
    QCOMPARE(saved["announcements"], ordered_json::parse(R"([{"id": 2, "message": "new"}])"));
    QCOMPARE(saved["hover_fade"], ordered_json(true));
}

void TestDialogAnnouncements::failed_manual_refresh_restores_the_button()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/exec", 404, "");
    AnnouncementsHost host(server.url("/exec"));
    SettingsDialog dialog(host, with_announcements(R"([{"id": 1, "message": "kept"}])"));
    QVERIFY(host.tasks.wait_idle(10s));
    const int adoptions = host.adoptions;

    dialog.announcements().manual_refresh();
    QVERIFY(!dialog.announcements().box()->refresh_button()->isEnabled());
    // A rebuild meanwhile (a read mark) keeps the refresh waiting.
    dialog.announcements().mark_as_read("other");
    QVERIFY(!dialog.announcements().box()->refresh_button()->isEnabled());
    QCOMPARE(dialog.announcements().box()->refresh_button()->text(), QString("更新中..."));

    QTRY_VERIFY_WITH_TIMEOUT(dialog.announcements().box()->refresh_button()->isEnabled(), FETCH_WAIT_MS);
    QCOMPARE(dialog.announcements().box()->refresh_button()->text(), QString("↻ 更新"));
    QCOMPARE(shown_messages(dialog), QStringList{"kept"});
    // Three attempts by the automatic fetch and three by the manual one.
    QCOMPARE(server.request_count("/exec"), 6);
    // Rebuilt and handed over once more, with the list unchanged.
    QCOMPARE(host.adoptions, adoptions + 2);
    QCOMPARE(dialog.working_copy()["announcements"], ordered_json::parse(R"([{"id": 1, "message": "kept"}])"));
}

void TestDialogAnnouncements::link_click_opens_writes_and_lowers_badge_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << "https://news.example/a?b=1" << true;
    // Schemes are compared without regard to case, so this one opens like a lower-case link.
    QTest::newRow("upper-case HTTP") << "HTTP://news.example/a" << true;
    QTest::newRow("file URL") << "file:///etc/passwd" << false;
    QTest::newRow("program path") << "/usr/bin/xterm" << false;
    // Read as a URL, the drive letter takes the place of the scheme, and that is neither http nor
    // https.
    QTest::newRow("Windows path") << "C:\\Windows\\System32\\calc.exe" << false;
    QTest::newRow("ftp") << "ftp://files.example/a" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
}

// Only http and https links are opened, but a click marks the announcement as read in either case:
// the badge goes from 2 to 1 and the file is written. The checks follow the click without running
// the event loop, so the automatic fetch cannot interfere with them.
void TestDialogAnnouncements::link_click_opens_writes_and_lowers_badge()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({"status": "busy"})");
    AnnouncementsHost host(server.url("/exec"));
    // Has to exist before the click, since it is what collects the opened addresses.
    UrlRecorder recorder;
    ordered_json list = ordered_json::array();
    list.push_back({{"id", 7}, {"message", "link"}, {"url", link.toStdString()}});
    list.push_back({{"id", 8}, {"message", "other"}});
    SettingsDialog dialog(host, with_announcements(list.dump().c_str()));
    QCOMPARE(host.unread(), 2);

    // Only entry 7 has a url, so the first link button found is the one belonging to it.
    dialog.announcements().box()->findChild<QPushButton*>("announcement_link")->click();

    QCOMPARE(recorder.opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    QCOMPARE(host.unread(), 1);
    // The id is the number 7 in the list but is recorded as the text "7".
    QCOMPARE(file_json(dir)["read_announcements"], ordered_json::parse(R"(["7"])"));
    // Entry 8 is newer and stands first, so the clicked one is at index 1, now greyed and prefixed
    // as read.
    QCOMPARE(shown_messages(dialog)[1], QString("<span style='color: #94a3b8;'>【既読】link</span>"));
    // Lets the fetch finish before the server and the host go out of scope.
    QVERIFY(host.tasks.wait_idle(10s));
}

void TestDialogAnnouncements::marking_a_read_announcement_writes_nothing()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({})");
    AnnouncementsHost host(server.url("/exec"));
    // The read list holds the number 7 while the call below passes the text "7". Both have to
    // count as the same id, and the stored number must not be rewritten as text.
    SettingsDialog dialog(host, with_announcements(R"([{"id": 7, "url": "https://a.example"}])", "[7]"));
    const int adoptions = host.adoptions;

    dialog.announcements().mark_as_read("7");

    QVERIFY(dir.read_settings().isEmpty());
    QCOMPARE(host.adoptions, adoptions);
    QCOMPARE(dialog.working_copy()["read_announcements"], ordered_json::parse("[7]"));
    QVERIFY(host.tasks.wait_idle(10s));
}

void TestDialogAnnouncements::result_after_the_dialog_is_gone_is_dropped()
{
    TempSettingsDir dir;
    LoopbackHttpServer server;
    server.set_reply("/exec", 200, R"({"announcements": [{"id": 1}]})");
    AnnouncementsHost host(server.url("/exec"));
    // Created on the heap so that it can be deleted at a chosen moment, between the end of the
    // fetches and the handling of their results.
    auto* dialog = new SettingsDialog(host, with_announcements("[]"));
    dialog->announcements().manual_refresh();
    // Taken after the refresh has started, so that only a late delivery could change it.
    const int adoptions = host.adoptions;
    // Both fetches end while the dialog still exists; their results are queued, not yet handled.
    QVERIFY(host.tasks.wait_idle(10s));
    delete dialog;

    // Runs the event loop so that a delivery that outlived the dialog would show up as a handover
    // or a written file.
    QTest::qWait(100);
    QCOMPARE(host.adoptions, adoptions);
    QVERIFY(dir.read_settings().isEmpty());
}

QTEST_MAIN(TestDialogAnnouncements)
#include "tst_dialog_announcements.moc"
