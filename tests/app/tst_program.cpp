#include "support/temp_settings_dir.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// Starts the built program with its settings under `dir`.
void start(QProcess& process, const TempSettingsDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", dir.root());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.root());
    process.start(QStringLiteral(VELTRINO_BINARY), QStringList{});
}

// Waits until the running program has written its first-start settings file.
bool wait_until_running(QProcess& process, const TempSettingsDir& dir)
{
    if (!process.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (process.state() != QProcess::Running)
            return false;
        if (QFileInfo(dir.settings_file()).size() > 0) {
            // Still running a moment later: it got past the lock and built its windows.
            QTest::qWait(300);
            return process.state() == QProcess::Running;
        }
        QTest::qWait(50);
    }
    return false;
}

#ifdef Q_OS_UNIX
void finish(QProcess& process, int signal_number)
{
    ::kill(static_cast<pid_t>(process.processId()), signal_number);
    process.waitForFinished(10000);
}
#endif

// Ends a run the test is done with: by SIGTERM, as the session's end does, where there are
// signals. Windows has none to send, so there the run is killed; the tray's exit entry is
// checked on the real program under wine (tools/windows/check_program.sh).
void finish(QProcess& process)
{
#ifdef Q_OS_UNIX
    finish(process, SIGTERM);
#else
    process.kill();
    process.waitForFinished(10000);
#endif
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void second_start_ends_at_once();
#ifdef Q_OS_UNIX
    // Windows has no termination signals; its exit entry is checked under wine instead.
    void termination_signal_ends_with_status_zero_data();
    void termination_signal_ends_with_status_zero();
#endif
    void start_after_crash_runs();
};

void TestProgram::second_start_ends_at_once()
{
    TempSettingsDir dir;
    QProcess first;
    start(first, dir);
    QVERIFY(wait_until_running(first, dir));
    const QByteArray settings = dir.read_settings();
    QCOMPARE(settings.left(1), QByteArray("{"));

    QProcess second;
    start(second, dir);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 5000, "the second instance should end without running");
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(dir.read_settings(), settings);
    QCOMPARE(first.state(), QProcess::Running);

    finish(first);
}

#ifdef Q_OS_UNIX

void TestProgram::termination_signal_ends_with_status_zero_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestProgram::termination_signal_ends_with_status_zero()
{
    QFETCH(int, signal_number);
    TempSettingsDir dir;
    QProcess program;
    start(program, dir);
    QVERIFY(wait_until_running(program, dir));

    finish(program, signal_number);
    QCOMPARE(program.state(), QProcess::NotRunning);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}
#endif

void TestProgram::start_after_crash_runs()
{
    TempSettingsDir dir;
    QProcess crashed;
    start(crashed, dir);
    QVERIFY(wait_until_running(crashed, dir));
    crashed.kill();
    QVERIFY(crashed.waitForFinished(10000));
    QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);

    // A killed holder may leave its lock behind (a System V segment does); a new start must
    // not be stopped by it.
    QFile::remove(dir.settings_file());
    QProcess next;
    start(next, dir);
    QVERIFY(wait_until_running(next, dir));
    finish(next);
#ifdef Q_OS_UNIX
    QCOMPARE(next.exitCode(), 0);
#endif
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
