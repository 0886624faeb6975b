/*
 * Checks the life of tasks that run on other threads for an owner object. A task gets a handle
 * with which it posts results back to the owner's thread and sees a request to stop. Results
 * travel as events, so they arrive only while the owner's thread runs its event loop, and those
 * still queued when the owner goes are dropped. Closing cancels, waits for a limited time and
 * tells whether the tasks have ended.
 */
#include "online/background_tasks.h"
#include "online/http_client.h"
#include "support/loopback_http_server.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

class TestBackgroundTasks : public QObject
{
    Q_OBJECT

private slots:
    void result_arrives_on_owner_thread();
    void cancel_ends_a_pause_at_once();
    void close_aborts_a_hanging_request();
    void close_waits_no_longer_than_its_limit();
    void results_after_close_are_dropped();
    void closed_owner_starts_nothing();
};

void TestBackgroundTasks::result_arrives_on_owner_thread()
{
    BackgroundTasks tasks;
    QThread* task_thread = nullptr;
    QThread* delivery_thread = nullptr;
    int delivered = 0;
    QVERIFY(tasks.start([&](const BackgroundTasks::Task& task) {
        task_thread = QThread::currentThread();
        // Posted functions run later, on the thread that owns the tasks, so they capture the
        // test's variables and nothing local to the task.
        task.post([&delivered, &delivery_thread] {
            delivery_thread = QThread::currentThread();
            ++delivered;
        });
    }));
    // QTRY_COMPARE keeps processing events while it waits, which is what lets the posted function
    // run.
    QTRY_COMPARE(delivered, 1);
    QCOMPARE(delivery_thread, QThread::currentThread());
    QVERIFY(task_thread != QThread::currentThread());
    // The result may arrive before the task function has returned, so running() is read after
    // waiting for idle. started() still says 1, because it counts starts and not tasks under way.
    QVERIFY(tasks.wait_idle(2s));
    QCOMPARE(tasks.running(), 0);
    QCOMPARE(tasks.started(), 1);
}

void TestBackgroundTasks::cancel_ends_a_pause_at_once()
{
    BackgroundTasks tasks;
    // Starts as true so that the last check passes only if pause() really returned false, its
    // answer to a cancelled wait.
    std::atomic<bool> paused_fully = true;
    std::atomic<bool> waiting = false;
    QVERIFY(tasks.start([&](const BackgroundTasks::Task& task) {
        waiting = true;
        paused_fully = task.cancel().pause(60s);
    }));
    // Makes sure the task has begun before it is closed. It may not have reached pause() yet, so a
    // cancel that comes first must end the pause as well.
    QTRY_VERIFY(waiting.load());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(tasks.close());
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!paused_fully.load());
}

void TestBackgroundTasks::close_aborts_a_hanging_request()
{
    LoopbackHttpServer server;
    server.set_hang("/hang");
    BackgroundTasks tasks;
    HttpResult result;
    QVERIFY(tasks.start([&](const BackgroundTasks::Task& task) {
        HttpRequest request;
        request.url = server.url("/hang");
        // Far longer than the test allows, so that a quick end can come only from the cancel flag.
        request.timeout = 60s;
        result = send_http_request(request, &task.cancel().flag());
    }));
    QTRY_COMPARE(server.request_count("/hang"), 1);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(tasks.close());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // result has no lock; it may be read here because close() returned true, so the task that
    // writes it has ended.
    QCOMPARE(result.error, QString("Request cancelled"));
}

void TestBackgroundTasks::close_waits_no_longer_than_its_limit()
{
    // Both flags are declared outside the block because the task outlives its owner and goes on
    // using them.
    std::atomic<bool> release = false;
    std::atomic<bool> ended = false;
    {
        BackgroundTasks tasks;
        // A task that does not look at its cancel token.
        QVERIFY(tasks.start([&](const BackgroundTasks::Task&) {
            while (!release)
                std::this_thread::sleep_for(10ms);
            ended = true;
        }));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!tasks.close(300ms));
        // The lower bound leaves 50 ms for timer inaccuracy and shows that close() did wait; the
        // upper one shows that it gave up.
        QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(tasks.running(), 1);
    }
    // The owner is gone; the task still ends cleanly on the state it shares.
    release = true;
    QTRY_VERIFY(ended.load());
}

void TestBackgroundTasks::results_after_close_are_dropped()
{
    int delivered = 0;
    std::atomic<bool> posted = false;
    {
        BackgroundTasks tasks;
        QVERIFY(tasks.start([&](const BackgroundTasks::Task& task) {
            task.post([&delivered] { ++delivered; });
            posted = true;
        }));
        // Waiting without running this thread's events: queued, not yet handed back.
        QVERIFY(tasks.wait_idle(2s));
        QVERIFY(posted.load());
    }
    // Runs events for a while, giving a result that was wrongly kept the chance to arrive.
    QTest::qWait(100);
    QCOMPARE(delivered, 0);
}

void TestBackgroundTasks::closed_owner_starts_nothing()
{
    BackgroundTasks tasks;
    QVERIFY(tasks.close());
    std::atomic<bool> ran = false;
    // start() reports the refusal by returning false, and the refused task is not counted as
    // started.
    QVERIFY(!tasks.start([&ran](const BackgroundTasks::Task&) { ran = true; }));
    QTest::qWait(100);
    QVERIFY(!ran.load());
    QCOMPARE(tasks.started(), 0);
}

// Provides a QCoreApplication without a GUI, which the event loops behind the waits and deliveries
// need.
QTEST_GUILESS_MAIN(TestBackgroundTasks)
#include "tst_background_tasks.moc"
