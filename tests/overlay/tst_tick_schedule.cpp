#include "overlay/tick_schedule.h"

#include <QTest>

using namespace std::chrono;

class TestTickSchedule : public QObject
{
    Q_OBJECT

private slots:
    void aims_just_past_next_second_data();
    void aims_just_past_next_second();
};

void TestTickSchedule::aims_just_past_next_second_data()
{
    QTest::addColumn<qint64>("now_ns"); // since the epoch
    QTest::addColumn<qint64>("delay_ms");

    constexpr qint64 second = 1'715'176'989LL * 1'000'000'000LL; // 2024-05-08 14:03:09 UTC
    QTest::newRow("on the second") << second << qint64(1005);
    QTest::newRow("a nanosecond after") << second + 1 << qint64(1005);
    QTest::newRow("mid-second") << second + 400'000'000 << qint64(605);
    QTest::newRow("just before the margin ends") << second + 4'000'000 << qint64(1001);
    QTest::newRow("inside the margin") << second + 5'000'000 << qint64(1000);
    QTest::newRow("late in the second") << second + 995'000'000 << qint64(10);
    QTest::newRow("a nanosecond before the next") << second + 999'999'999 << qint64(6);
    QTest::newRow("before the epoch") << qint64(-300'000'000) << qint64(305);
}

// A tick lands within a millisecond after the next whole second plus the margin, whatever the
// phase of `now`: the delay is never shorter (the digit would not have turned) nor a whole
// second longer (a second would be skipped).
void TestTickSchedule::aims_just_past_next_second()
{
    QFETCH(qint64, now_ns);
    QFETCH(qint64, delay_ms);

    const system_clock::time_point now{duration_cast<system_clock::duration>(nanoseconds(now_ns))};
    const milliseconds delay = delay_to_next_tick(now);
    QCOMPARE(delay.count(), delay_ms);

    const auto target = floor<seconds>(now) + seconds{1} + TICK_AFTER_SECOND;
    QVERIFY(now + delay >= target);
    QVERIFY(now + delay < target + milliseconds{1});
}

QTEST_APPLESS_MAIN(TestTickSchedule)
#include "tst_tick_schedule.moc"
