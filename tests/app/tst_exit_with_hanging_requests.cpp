/*
 * Starts the built program forty times against a local server that accepts its request and leaves
 * it hanging, then sends SIGTERM and checks for a quick exit with status 0. One server and one
 * settings folder serve the whole loop, so the request count carries over from run to run. The
 * signal goes out after the current run's request has arrived, as the exit would otherwise not
 * meet a hanging request.
 */
#include "support/loopback_http_server.h"
#include "support/temp_settings_dir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

constexpr int RUNS = 40;

} // namespace

class TestExitWithHangingRequests : public QObject
{
    Q_OBJECT

private slots:
    void exits_at_once_while_a_request_hangs();
};

// The usage event sent at start reaches a server that accepts it and never answers; ending
// the program then must still be quick, clean and silent, every time.
void TestExitWithHangingRequests::exits_at_once_while_a_request_hangs()
{
    LoopbackHttpServer server;
    QVERIFY(server.port() != 0);
    server.set_hang("/mp/collect");
    TempSettingsDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", dir.root());
    env.insert("VELTRINO_TEST_USAGE_ENDPOINT", server.url("").toString());

    qint64 slowest_exit = 0;
    for (int run = 0; run < RUNS; ++run) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.root());
        program.start(QStringLiteral(VELTRINO_LOOPBACK_BINARY), QStringList{});
        QVERIFY(program.waitForStarted(10000));
        // Run 0 waits for a count of 1, run 39 for 40. A program that ends early also stops the
        // wait, so the next check reports it without the 20 s delay.
        QTRY_VERIFY_WITH_TIMEOUT(server.request_count("/mp/collect") == run + 1 || program.state() != QProcess::Running,
                                 20000);
        QCOMPARE(program.state(), QProcess::Running);

        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // Waiting longer than the 2500 ms allowed below lets a slow exit be reported with its
        // time.
        QVERIFY(program.waitForFinished(10000));
        slowest_exit = std::max(slowest_exit, clock.elapsed());
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(QString("run %1: crashed").arg(run)));
        QVERIFY2(program.exitCode() == 0,
                 qPrintable(QString("run %1: status %2\n%3").arg(run).arg(program.exitCode()).arg(errors)));
        // The offscreen platform has no tray, which the program says once; nothing else is printed.
        const QList<QByteArray> lines = program.readAllStandardOutput().split('\n');
        // A single line ending in a newline splits into two parts, the second one empty.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("No system tray available: "), lines[0].constData());
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString("run %1: %2 ms").arg(run).arg(clock.elapsed())));
    }
    qInfo("%d runs, slowest exit %lld ms after the signal", RUNS, slowest_exit);
}

QTEST_GUILESS_MAIN(TestExitWithHangingRequests)
#include "tst_exit_with_hanging_requests.moc"
