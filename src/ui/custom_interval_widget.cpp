#include "ui/custom_interval_widget.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int MIN_MINUTES = 1;
constexpr int MAX_MINUTES = 60;

double clamp_minutes(double minutes)
{
    return std::clamp(minutes, double(MIN_MINUTES), double(MAX_MINUTES));
}

} // namespace

QString interval_text(double minutes)
{
    return QStringLiteral("%1 分").arg(minutes);
}

CustomIntervalWidget::CustomIntervalWidget(double value, QWidget* parent)
    : StepperWidget(clamp_minutes(value), Shape{MIN_MINUTES, MAX_MINUTES, 50, 120, &interval_text}, parent)
{
}

void CustomIntervalWidget::set_value(double value)
{
    val = clamp_minutes(value);
    lbl->setText(get_text());
}
