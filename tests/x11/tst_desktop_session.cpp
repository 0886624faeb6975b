/*
 * Runs the built program as a separate process under openbox with a tray and inspects it from
 * outside, through X11 properties, xdotool and a screen grab. initTestCase must come first: it
 * starts the desktop, activates a line edit, launches the program and stores the id of its overlay
 * window, which the tests then share. They check in turn that the focus stays with the line edit,
 * that the overlay keeps off the taskbar and on every workspace, and that the tray icon is
 * painted. cleanupTestCase ends the program with SIGTERM and expects exit code 0.
 */
#include "support/temp_settings_dir.h"
#include "support/x11_desktop.h"
#include "support/x11_properties.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTest>

#include <csignal>

// The real program on a desktop as a user has it: openbox, a tray, and a window the user types in.
class TestDesktopSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void focus_stays_with_the_window_typed_in();
    void no_taskbar_entry_and_on_every_workspace();
    void tray_icon_set_when_started_from_the_build_folder();

private:
    X11Desktop desktop;
    TempSettingsDir settings_dir;
    QLineEdit* typing = nullptr;
    // Declared after settings_dir and desktop, so the process object is destroyed before either of
    // them.
    QProcess program;
    quint64 overlay = 0;
};

namespace {

// Asks xdotool for the windows of a process, one decimal id per line. With --all a window must
// meet both conditions, not just one. If the search prints nothing, the list is empty, and callers
// simply try again.
QList<quint64> windows_of(qint64 pid)
{
    QProcess search;
    search.start("xdotool", {"search", "--all", "--pid", QString::number(pid), "--name", ""});
    search.waitForFinished(10000);
    QList<quint64> windows;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            windows.append(line.trimmed().toULongLong());
    }
    return windows;
}

} // namespace

void TestDesktopSession::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(desktop.start_window_manager());
    QVERIFY(desktop.start_tray());
    // The tray must be up before the program starts, since the last test looks for an icon
    // embedded in it.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);

    typing = new QLineEdit;
    typing->setGeometry(100, 100, 400, 60);
    typing->show();
    typing->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(typing));
    // Qt's idea of the active window is not enough: the focus test compares with the window
    // manager's property, so that has to agree first. value(0) yields 0 for an empty list instead
    // of failing an assertion.
    QTRY_COMPARE_WITH_TIMEOUT(x11_windows(0, "_NET_ACTIVE_WINDOW").value(0), quint64(typing->winId()), 5000);

    // Started from the build folder, where no icon file lies.
    const QFileInfo binary(QStringLiteral(VELTRINO_BINARY));
    QVERIFY(!QFileInfo::exists(binary.absolutePath() + "/icon.ico"));
    QVERIFY(!QFileInfo::exists(binary.absolutePath() + "/icon.png"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment changes; APPDATA points it at the temporary
    // settings folder.
    env.insert("APPDATA", settings_dir.root());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(binary.absolutePath());
    program.start(binary.absoluteFilePath(), {});
    QVERIFY(program.waitForStarted(10000));

    // The overlay is the program's one window that the window manager manages.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const quint64 client : x11_windows(0, "_NET_CLIENT_LIST")) {
                if (x11_property(client, "_NET_WM_PID") == QString::number(program.processId()))
                    overlay = client;
            }
            return overlay != 0;
        }(),
        20000);
    QVERIFY(x11_is_viewable(overlay));
}

void TestDesktopSession::cleanupTestCase()
{
    // The state check lets the cleanup pass when the setup failed before the program was started.
    if (program.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
    }
    delete typing;
}

void TestDesktopSession::focus_stays_with_the_window_typed_in()
{
    // A fixed wait, not a retry: a retry would succeed at once and miss a focus change that comes
    // a little later.
    QTest::qWait(500);
    QCOMPARE(x11_windows(0, "_NET_ACTIVE_WINDOW").value(0), quint64(typing->winId()));
    const QString hints = x11_property(overlay, "WM_HINTS");
    QVERIFY2(hints.contains(QLatin1String("accepts input or input focus: False")), qPrintable(hints));

    // What the user types next arrives where it was typed.
    typing->clear();
    // No window is named, so xdotool's keys go to whichever window has the focus. The text arrives
    // only once the event loop runs again, hence the retry below.
    QCOMPARE(QProcess::execute("xdotool", {"type", "--delay", "20", "abc"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(typing->text(), QString("abc"), 5000);
}

void TestDesktopSession::no_taskbar_entry_and_on_every_workspace()
{
    const QString states = x11_property(overlay, "_NET_WM_STATE");
    QVERIFY2(states.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(states));
    QVERIFY2(states.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")), qPrintable(states));
    // Openbox keeps no sticky state: every workspace is the desktop number 0xFFFFFFFF.
    QCOMPARE(x11_property(overlay, "_NET_WM_DESKTOP"), QString("4294967295"));

    // Workspaces count from 0, so "1" is the second one.
    QCOMPARE(QProcess::execute("xdotool", {"set_desktop", "1"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(x11_property(0, "_NET_CURRENT_DESKTOP"), QString("1"), 5000);
    // The line edit going out of view proves that the switch has taken effect; only then does a
    // visible overlay mean anything.
    QTRY_VERIFY_WITH_TIMEOUT(!x11_is_viewable(typing->winId()), 5000);
    QVERIFY2(x11_is_viewable(overlay), "the overlay is not shown on workspace 2");

    // Back to the first workspace, so that the next test finds the desktop as the setup left it.
    QCOMPARE(QProcess::execute("xdotool", {"set_desktop", "0"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(x11_property(0, "_NET_CURRENT_DESKTOP"), QString("0"), 5000);
}

void TestDesktopSession::tray_icon_set_when_started_from_the_build_folder()
{
    // The tray icon is the program's other visible window, embedded in the tray.
    quint64 icon_window = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Windows that are not viewable are skipped, as a process can own unmapped helper
            // windows. The id stays 0, and the search repeats, until the icon has been mapped.
            for (const quint64 window : windows_of(program.processId())) {
                if (window != overlay && x11_is_viewable(window))
                    icon_window = window;
            }
            return icon_window != 0;
        }(),
        10000);

    // An empty icon paints the tray's plain background; the program's icon has many colours.
    QSet<QRgb> colours;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(icon_window).toImage();
            // Emptied on each try, so that the count comes from a single shot and does not add up
            // over several.
            colours.clear();
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x)
                    colours.insert(shot.pixel(x, y));
            }
            return colours.size() > 20;
        }(),
        10000);

    // Qt prints this warning when a tray icon is shown without an icon. Nothing has read either
    // stream before, so both checks cover all output since the start.
    QVERIFY(!program.readAllStandardError().contains("No Icon set"));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

QTEST_MAIN(TestDesktopSession)
#include "tst_desktop_session.moc"
