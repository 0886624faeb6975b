/*
 * Sets up a stepper for minutes whose limits come from the setting's own key, so editor and
 * setting share one range.
 */
#include "ui/custom_interval_widget.h"

#include "settings/setting_keys.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int MIN_MINUTES = static_cast<int>(keys::ICAL_INTERVAL.minimum);
constexpr int MAX_MINUTES = static_cast<int>(keys::ICAL_INTERVAL.maximum);

double clamp_minutes(double minutes)
{
    return std::clamp(minutes, double(MIN_MINUTES), double(MAX_MINUTES));
}

} // namespace

QString interval_text(double minutes)
{
    return QStringLiteral("%1 分").arg(minutes);
}

// The starting value is clamped as well, so a stored 90 starts at 60.
CustomIntervalWidget::CustomIntervalWidget(double value, QWidget* parent)
    : StepperWidget(clamp_minutes(value), Shape{MIN_MINUTES, MAX_MINUTES, 50, 120, &interval_text}, parent)
{
}

void CustomIntervalWidget::set_value(double value)
{
    // Writes the inherited value directly, so the label has to be refreshed here.
    val = clamp_minutes(value);
    lbl->setText(get_text());
}
