/*
 * Checks that a wheel turn over a combo box, spin box or slider in a scroll area scrolls the form
 * unless that control has the focus, in which case the control's own value changes. TallForm
 * builds the form with a WheelGuard on its scroll area. The data-driven test picks a control and a
 * focus state, sends one wheel event straight to the control and compares the values and the
 * scroll position before and after. A second test checks the focus policies the controls end up
 * with.
 */
#include "ui/wheel_guard.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

// A short scroll area over a tall form with one control of each kind that takes the wheel.
class TallForm
{
public:
    TallForm()
    {
        auto* content = new QWidget();
        auto* layout = new QVBoxLayout(content);
        combo->addItems({"a", "b", "c"});
        slider->setRange(0, 10);
        spin->setRange(0, 10);
        slider->setValue(5);
        spin->setValue(5);
        for (QWidget* control : std::initializer_list<QWidget*>{combo, spin, slider}) {
            layout->addWidget(control);
            // The gap after the last control matters too: it leaves room to scroll further down
            // when the slider is the target.
            layout->addSpacing(600);
        }
        area.setWidget(content);
        area.resize(200, 150);
    }

    QScrollArea area;
    // Members are built in declaration order, so the guard is attached while the area is still
    // empty and the controls come under it later, in the constructor body.
    WheelGuard guard{&area};
    // Created without a parent; the layout hands the controls to the content widget, which the
    // scroll area owns after setWidget, so nothing is deleted here.
    QComboBox* combo = new QComboBox();
    QSpinBox* spin = new QSpinBox();
    QSlider* slider = new QSlider(Qt::Horizontal);
};

class TestWheelGuard : public QObject
{
    Q_OBJECT

private slots:
    void wheel_over_control_data();
    void wheel_over_control();
    void wheel_does_not_give_focus();
};

void TestWheelGuard::wheel_over_control_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<bool>("focused");
    QTest::newRow("unfocused combo box scrolls the form") << 0 << false;
    QTest::newRow("unfocused spin box scrolls the form") << 1 << false;
    QTest::newRow("unfocused slider scrolls the form") << 2 << false;
    QTest::newRow("focused combo box takes the wheel") << 0 << true;
    QTest::newRow("focused spin box takes the wheel") << 1 << true;
    QTest::newRow("focused slider takes the wheel") << 2 << true;
}

void TestWheelGuard::wheel_over_control()
{
    QFETCH(int, control);
    QFETCH(bool, focused);
    TallForm form;
    form.area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.area));
    // The index follows the data rows: 0 combo box, 1 spin box, 2 slider. The pointer is copied
    // out before the temporary list ends.
    QWidget* target = std::initializer_list<QWidget*>{form.combo, form.spin, form.slider}.begin()[control];
    form.area.ensureWidgetVisible(target);
    // The window gives its first control the focus when it shows.
    if (focused)
        target->setFocus();
    else
        form.area.setFocus();
    QTRY_COMPARE(target->hasFocus(), focused);
    // Read after ensureWidgetVisible, which may itself have scrolled the form.
    const int scrolled_before = form.area.verticalScrollBar()->value();
    // All three values are compared, so a step in the wrong control is noticed as well.
    const auto values = [&] {
        return QList<int>{form.combo->currentIndex(), form.spin->value(), form.slider->value()};
    };
    const QList<int> before = values();

    // Wheel turned towards the user: down the form, or one step down a control's values.
    QWheelEvent wheel(QPointF(5, 5),
                      target->mapToGlobal(QPointF(5, 5)),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(target, &wheel);

    if (focused) {
        QVERIFY(values() != before);
        QCOMPARE(form.area.verticalScrollBar()->value(), scrolled_before);
    } else {
        QCOMPARE(values(), before);
        QVERIFY(form.area.verticalScrollBar()->value() > scrolled_before);
    }
}

void TestWheelGuard::wheel_does_not_give_focus()
{
    TallForm form;
    form.area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.area));
    // WheelFocus is StrongFocus plus one more bit, so the mask must be compared with the whole
    // value: StrongFocus gives 0xB, not 0xF, and passes, though the two share bits.
    for (QWidget* control : std::initializer_list<QWidget*>{form.combo, form.spin, form.slider})
        QVERIFY2((control->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus, control->metaObject()->className());
    QCOMPARE(form.combo->focusPolicy(), Qt::StrongFocus);
}

QTEST_MAIN(TestWheelGuard)
#include "tst_wheel_guard.moc"
