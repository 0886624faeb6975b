/*
 * Clicks through a collapsible box and two kinds of stepper and checks what they show and what
 * they signal. The stepper test builds an interval or an offset widget and from then on works only
 * through the StepperWidget base, so one loop serves both. The last test covers values set by
 * code, which are clamped like the rest but must not emit valueChanged. Each _data slot fills the
 * rows for the slot of the same name, so column names and types have to match the QFETCH lines.
 */
#include "ui/collapsible_box.h"
#include "ui/custom_interval_widget.h"
#include "ui/custom_offset_widget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

class TestCompactWidgets : public QObject
{
    Q_OBJECT

private slots:
    void box_expands_and_collapses();
    void stepper_presses_data();
    void stepper_presses();
    void interval_set_value_is_silent_data();
    void interval_set_value_is_silent();
};

void TestCompactWidgets::box_expands_and_collapses()
{
    CollapsibleBox box(QStringLiteral("🕒 時計"));
    box.main_layout->addWidget(new QLabel(QStringLiteral("inside")));
    box.show();
    // isVisible() is false for a child of an unshown window, so without a shown box the collapsed
    // checks would pass for the wrong reason.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.toggle_button->text(), QStringLiteral("🕒 時計"));

    // A failing QCOMPARE leaves only this lambda: the test is marked as failed, but the remaining
    // clicks still run.
    const auto expect = [&](bool expanded) {
        QCOMPARE(box.toggle_button->isChecked(), expanded);
        QCOMPARE(box.toggle_button->arrowType(), expanded ? Qt::DownArrow : Qt::RightArrow);
        QCOMPARE(box.content_widget->isVisible(), expanded);
    };
    expect(false);
    QTest::mouseClick(box.toggle_button, Qt::LeftButton);
    expect(true);
    QTest::mouseClick(box.toggle_button, Qt::LeftButton);
    expect(false);
}

void TestCompactWidgets::stepper_presses_data()
{
    QTest::addColumn<bool>("interval"); // else an offset stepper
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("presses"); // '+' and '-'
    // Holds one text more than there are presses, because the loop reads texts[i + 1] without a
    // bounds check; "+--" needs four.
    QTest::addColumn<QStringList>("texts"); // the text before the first press, then after each
    QTest::addColumn<int>("emitted");

    QTest::newRow("offset up and down through zero")
        << false << 0.0 << "+--" << QStringList{"±0h", "+1h", "±0h", "-1h"} << 3;
    // 22 goes to 23, the second plus is stopped at the limit, and the minus goes back to 22: three
    // presses, two signals.
    QTest::newRow("offset stops at +23") << false << 22.0 << "++-" << QStringList{"+22h", "+23h", "+23h", "+22h"} << 2;
    QTest::newRow("offset stops at -23") << false << -23.0 << "-+" << QStringList{"-23h", "-23h", "-22h"} << 1;
    // An offset beyond the limit is kept as it is. Plus does nothing, and minus goes one step to
    // 29 rather than jumping to 23.
    QTest::newRow("offset from a hand-edited 30") << false << 30.0 << "+-" << QStringList{"+30h", "+30h", "+29h"} << 1;
    QTest::newRow("offset from a fraction keeps the fraction")
        << false << 5.5 << "+" << QStringList{"+5.5h", "+6.5h"} << 1;
    QTest::newRow("interval default") << true << 5.0 << "+-" << QStringList{"5 分", "6 分", "5 分"} << 2;
    // Unlike the offset, the interval is clamped on construction: 0 shows as 1, minus then has no
    // effect and plus gives 2, so only one signal is counted.
    QTest::newRow("interval 0 clamped to 1") << true << 0.0 << "-+" << QStringList{"1 分", "1 分", "2 分"} << 1;
    QTest::newRow("interval 90 clamped to 60") << true << 90.0 << "+-" << QStringList{"60 分", "60 分", "59 分"} << 1;
}

void TestCompactWidgets::stepper_presses()
{
    QFETCH(bool, interval);
    QFETCH(double, start);
    QFETCH(QString, presses);
    QFETCH(QStringList, texts);
    QFETCH(int, emitted);

    std::unique_ptr<StepperWidget> stepper;
    if (interval)
        stepper = std::make_unique<CustomIntervalWidget>(start);
    else
        stepper = std::make_unique<CustomOffsetWidget>(start);
    QCOMPARE(stepper->btn_minus->text(), QStringLiteral("－"));
    QCOMPARE(stepper->btn_plus->text(), QStringLiteral("＋"));
    stepper->show();
    // Attached after construction, so that only presses are counted.
    QSignalSpy spy(stepper.get(), &StepperWidget::valueChanged);

    QCOMPARE(stepper->lbl->text(), texts.first());
    for (qsizetype i = 0; i < presses.size(); ++i) {
        const int before = static_cast<int>(spy.count());
        const double value_before = stepper->value();
        // Whatever is not '+' presses the minus button.
        QTest::mouseClick(presses[i] == '+' ? stepper->btn_plus : stepper->btn_minus, Qt::LeftButton);
        QCOMPARE(stepper->lbl->text(), texts[i + 1]);
        QCOMPARE(stepper->get_text(), texts[i + 1]);
        // One signal for a press that changed the value, none for one that did not.
        QCOMPARE(spy.count() - before, stepper->value() == value_before ? 0 : 1);
    }
    QCOMPARE(spy.count(), emitted);
}

void TestCompactWidgets::interval_set_value_is_silent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("held");
    QTest::addColumn<QString>("text");

    QTest::newRow("below range") << 0.0 << 1.0 << "1 分";
    QTest::newRow("in range") << 30.0 << 30.0 << "30 分";
    QTest::newRow("above range") << 90.0 << 60.0 << "60 分";
}

void TestCompactWidgets::interval_set_value_is_silent()
{
    QFETCH(double, value);
    QFETCH(double, held);
    QFETCH(QString, text);

    CustomIntervalWidget stepper;
    QSignalSpy spy(&stepper, &StepperWidget::valueChanged);
    // 90 must be held as 60 and the label must follow at once, although no signal announces the
    // change.
    stepper.set_value(value);
    QCOMPARE(stepper.value(), held);
    QCOMPARE(stepper.lbl->text(), text);
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(TestCompactWidgets)
#include "tst_compact_widgets.moc"
