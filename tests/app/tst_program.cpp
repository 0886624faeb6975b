#include "support/temp_settings_dir.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Starts the built program with its settings under `dir`, and TMPDIR at `tmpdir` when given.
void start(QProcess& process,
           const TempSettingsDir& dir,
           const QStringList& arguments = {},
           const QString& tmpdir = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", dir.root());
    if (!tmpdir.isEmpty())
        env.insert("TMPDIR", tmpdir);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.root());
    process.start(QStringLiteral(VELTRINO_BINARY), arguments);
}

#ifdef Q_OS_UNIX
// The offscreen platform has no tray, so a started program says where the settings are.
void verify_only_the_no_tray_line(const QByteArray& output, const TempSettingsDir& dir)
{
    const QList<QByteArray> lines = output.split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1], QByteArray());
    QVERIFY2(lines[0].startsWith("No system tray available: "), lines[0].constData());
    QVERIFY2(lines[0].endsWith(dir.settings_file().toLocal8Bit()), lines[0].constData());
}
#endif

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
    void second_start_ends_at_once_data();
    void second_start_ends_at_once();
    void other_settings_folder_runs_alongside();
#ifdef Q_OS_UNIX
    // Windows has no termination signals and no file-size limit; its exit entry is checked under
    // wine instead.
    void file_size_limit_is_reported_not_fatal();
    void termination_signal_ends_with_status_zero_data();
    void termination_signal_ends_with_status_zero();
#endif
    void start_after_crash_runs();
    void informational_options_data();
    void informational_options();
};

void TestProgram::second_start_ends_at_once_data()
{
    QTest::addColumn<bool>("other_tmpdir");
    QTest::newRow("same environment") << false;
    // The lock follows the settings file, not the temporary folder.
    QTest::newRow("another TMPDIR") << true;
}

void TestProgram::second_start_ends_at_once()
{
    QFETCH(bool, other_tmpdir);
    TempSettingsDir dir;
    QProcess first;
    start(first, dir);
    QVERIFY(wait_until_running(first, dir));
    const QByteArray settings = dir.read_settings();
    QCOMPARE(settings.left(1), QByteArray("{"));

    QTemporaryDir tmpdir;
    QProcess second;
    start(second, dir, {}, other_tmpdir ? tmpdir.path() : QString());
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

void TestProgram::other_settings_folder_runs_alongside()
{
    // As a developer's own instance and a test's instance with a settings folder of its own.
    TempSettingsDir users_dir;
    QProcess users;
    start(users, users_dir);
    QVERIFY(wait_until_running(users, users_dir));

    TempSettingsDir tests_dir;
    QProcess tests;
    start(tests, tests_dir);
#ifdef Q_OS_WIN
    // The named lock is one per session: the second copy ends at once, whatever its folder.
    QVERIFY(tests.waitForFinished(10000));
    QCOMPARE(tests.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tests.exitCode(), 0);
    QCOMPARE(users.state(), QProcess::Running);
    finish(users);
#else
    QVERIFY(wait_until_running(tests, tests_dir));
    QCOMPARE(users.state(), QProcess::Running);

    finish(tests);
    finish(users);
    QCOMPARE(tests.exitCode(), 0);
    QCOMPARE(users.exitCode(), 0);
#endif
}

#ifdef Q_OS_UNIX

void TestProgram::file_size_limit_is_reported_not_fatal()
{
    TempSettingsDir dir;
    QProcess program;
    // Smaller than the first-start file, so its save stops part-way.
    program.setChildProcessModifier([] {
        rlimit limit{};
        limit.rlim_cur = 100;
        limit.rlim_max = 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    start(program, dir);
    QVERIFY(program.waitForStarted(10000));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains('\n') && program.state() == QProcess::Running && clock.elapsed() < 20000) {
        program.waitForReadyRead(100);
        output += program.readAllStandardOutput();
    }
    QVERIFY2(output.startsWith("Settings save error: " + dir.settings_file().toUtf8() + ": File too large\n"),
             output.constData());
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(!QFileInfo::exists(dir.settings_file()));

    finish(program, SIGTERM);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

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
    verify_only_the_no_tray_line(program.readAllStandardOutput(), dir);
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

    // The kernel dropped the killed holder's lock; a new start must not be stopped by it.
    QFile::remove(dir.settings_file());
    QProcess next;
    start(next, dir);
    QVERIFY(wait_until_running(next, dir));
    finish(next);
#ifdef Q_OS_UNIX
    QCOMPARE(next.exitCode(), 0);
#endif
}

void TestProgram::informational_options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output_start");

#ifdef Q_OS_WIN
    // Standard output is in text mode there: a line ends in CR LF.
    const QByteArray version_line("veltrino 1.0.2\r\n");
#else
    const QByteArray version_line("veltrino 1.0.2\n");
#endif
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: ");
    QTest::newRow("-h") << QStringList{"-h"} << QByteArray("Usage: ");
    QTest::newRow("--version") << QStringList{"--version"} << version_line;
    QTest::newRow("-v with a Qt option") << QStringList{"-platform", "offscreen", "-v"} << version_line;
}

void TestProgram::informational_options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output_start);

    // An instance runs: an answer despite it shows the lock is not consulted.
    TempSettingsDir running_dir;
    QProcess running;
    start(running, running_dir);
    QVERIFY(wait_until_running(running, running_dir));

    TempSettingsDir dir;
    QProcess asked;
    start(asked, dir, arguments);
    QVERIFY(asked.waitForFinished(10000));
    QCOMPARE(asked.exitStatus(), QProcess::NormalExit);
    QCOMPARE(asked.exitCode(), 0);
    const QByteArray output = asked.readAllStandardOutput();
    QVERIFY2(output.startsWith(output_start), output.constData());
    QVERIFY2(!QFileInfo::exists(dir.root() + "/Veltrino"), "the settings folder was made");

    finish(running);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
