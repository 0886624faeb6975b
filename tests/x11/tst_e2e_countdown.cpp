/*
 * Follows a calendar event from an HTTP feed to the text on the overlay, with the real program in
 * between. The test builds a feed whose event starts in 600 seconds, serves it from a loopback
 * server, and writes settings that point the first monitor's countdown at it before the program
 * starts. It then polls the overlay's text through the accessibility tree, parses the remaining
 * time, and checks it against the clock and again for a later, smaller value.
 */
#include "support/accessibility_tree.h"
#include "support/desktop_user.h"
#include "support/loopback_http_server.h"
#include "support/temp_settings_dir.h"
#include "support/user_program.h"
#include "support/x11_desktop.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// Builds a calendar with one event that lasts half an hour: a start at 12:00:00 UTC gives an end
// stamp of 123000Z. Lines end in CRLF, as the iCalendar format requires.
QByteArray feed_with_event_at(const QDateTime& start, const QString& title)
{
    // The Z suffix is a quoted literal, so the time has to be converted to UTC first to make it
    // true.
    const auto stamp = [](const QDateTime& when) { return when.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toUtf8(); };
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Veltrino tests//EN\r\n"
           "BEGIN:VEVENT\r\nUID:review@veltrino.test\r\nDTSTAMP:"
           + stamp(start.addDays(-1))
           + "\r\n"
             "DTSTART:"
           + stamp(start) + "\r\nDTEND:" + stamp(start.addSecs(1800))
           + "\r\n"
             "SUMMARY:"
           + title.toUtf8() + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The seconds left in "次の「{title}」まで あと HH:MM:SS", or -1 when the text has no such line.
int seconds_left(const QString& text, const QString& title)
{
    // The title is escaped so that its characters match literally. The leading line break and the
    // closing anchor accept the countdown only as the last line, below some other text.
    const QRegularExpression line(
        QStringLiteral("\\n次の「%1」まで あと (\\d\\d):(\\d\\d):(\\d\\d)$").arg(QRegularExpression::escape(title)));
    const QRegularExpressionMatch match = line.match(text);
    if (!match.hasMatch())
        return -1;
    // For example 00:09:58 gives 0 + 540 + 58 = 598.
    return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt();
}

} // namespace

// A calendar feed, served on 127.0.0.1, with an event ten minutes ahead: the overlay shows the
// countdown to it under the clock. The text is read through the overlay's accessibility name,
// which is its label's text as plain text.
class TestCountdownEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void event_ten_minutes_ahead_shows_a_countdown();

private:
    X11Desktop desktop;
};

void TestCountdownEndToEnd::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    qInfo("program under test: %s", qPrintable(UserProgram::binary()));
    QVERIFY(desktop.start_window_manager());
    QVERIFY(desktop.start_compositor());
    QVERIFY(desktop.start_tray());
}

void TestCountdownEndToEnd::event_ten_minutes_ahead_shows_a_countdown()
{
    const QString title = QStringLiteral("設計レビュー");
    LoopbackHttpServer server;
    QVERIFY(server.port() != 0);
    // Fixed before the program starts, so the countdown can never rightly show more than 600
    // seconds.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(600);
    server.set_reply("/team.ics", 200, feed_with_event_at(start, title));

    TempSettingsDir dir;
    nlohmann::ordered_json settings;
    settings["monitor"] = "primary";
    settings["monitors"]["0"]["enable_countdown"] = true;
    settings["monitors"]["0"]["ical_url"] = server.url("/team.ics").toString().toStdString();
    dir.write_settings(QByteArray::fromStdString(settings.dump(4)));

    UserProgram program(dir);
    QVERIFY(program.start());
    AccessibilityTree tree;
    QVERIFY(tree.connected());
    QString text;
    int left = -1;
    // The lambda stores both the text and the parsed seconds, so the checks below use the very
    // reading that ended the wait.
    QVERIFY2(wait_until([&] { return (left = seconds_left(text = overlay_text(tree, program), title)) >= 0; }, 60000),
             qPrintable(text));
    QVERIFY(server.request_count("/team.ics") >= 1);

    // Under the clock, counting down from at most ten minutes.
    QVERIFY2(text.startsWith(QStringLiteral("日本\n")), qPrintable(text));
    // Worked out anew from the same start, since loading the feed may have taken a while. The five
    // seconds allow for the time between reading the text and this line: 597 shown against 595
    // expected passes.
    const int expected = static_cast<int>(QDateTime::currentDateTimeUtc().secsTo(start));
    QVERIFY2(left <= 600 && qAbs(left - expected) <= 5,
             qPrintable(QString("%1 s left, %2 s expected").arg(left).arg(expected)));
    const int first = left;
    // The test for >= 0 is needed because a reading without the line gives -1, which would
    // otherwise count as smaller than the first.
    QVERIFY(wait_until([&] { return (left = seconds_left(overlay_text(tree, program), title)) >= 0 && left < first; },
                       20000));

    QCOMPARE(program.terminate(), 0);
    // Read after the program has ended, so output written while it shuts down counts too.
    QCOMPARE(program.process().readAllStandardOutput(), QByteArray());
}

QTEST_MAIN(TestCountdownEndToEnd)
#include "tst_e2e_countdown.moc"
