/*
 * Builds the row of two buttons and a label and keeps the number behind it. A click runs decrease
 * or increase, which test the shape's bounds, change the value and let update_ui redraw the label
 * and tell listeners.
 */
#include "ui/stepper_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

StepperWidget::StepperWidget(double value, const Shape& stepper_shape, QWidget* parent)
    : QWidget(parent)
    , btn_minus(new QPushButton(QStringLiteral("－"), this))
    , lbl(new QLabel(this))
    , btn_plus(new QPushButton(QStringLiteral("＋"), this))
    , val(value)
    , shape(stepper_shape)
{
    btn_minus->setFixedSize(24, 24);
    btn_plus->setFixedSize(24, 24);
    lbl->setAlignment(Qt::AlignCenter);
    lbl->setFixedWidth(shape.label_width);
    lbl->setStyleSheet(QStringLiteral("background-color: #f9fafb; border: 1px solid #d1d5db; border-radius: 4px;"));
    // Set directly rather than through update_ui, so showing the starting value emits nothing.
    lbl->setText(get_text());
    if (shape.widget_width > 0)
        setFixedWidth(shape.widget_width);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(btn_minus);
    row->addWidget(lbl);
    row->addWidget(btn_plus);

    connect(btn_minus, &QPushButton::clicked, this, &StepperWidget::decrease);
    connect(btn_plus, &QPushButton::clicked, this, &StepperWidget::increase);
}

double StepperWidget::value() const
{
    return val;
}

QString StepperWidget::get_text() const
{
    return shape.text(val);
}

void StepperWidget::decrease()
{
    // Tested before the step: with a minimum of 1, a value of 2 goes to 1, and the next press
    // neither changes nor emits.
    if (val > shape.minimum) {
        val -= 1;
        update_ui();
    }
}

void StepperWidget::increase()
{
    if (val < shape.maximum) {
        val += 1;
        update_ui();
    }
}

void StepperWidget::update_ui()
{
    lbl->setText(get_text());
    emit valueChanged();
}
