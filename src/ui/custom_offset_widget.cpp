/*
 * Sets up a stepper for hour offsets, with limits from the setting's key and a signed label.
 */
#include "ui/custom_offset_widget.h"

#include "settings/setting_keys.h"

QString offset_text(double hours)
{
    if (hours > 0)
        return QStringLiteral("+%1h").arg(hours);
    // A negative number brings its own minus sign; only the plus has to be added.
    if (hours < 0)
        return QStringLiteral("%1h").arg(hours);
    return QStringLiteral("±0h");
}

CustomOffsetWidget::CustomOffsetWidget(double value, QWidget* parent)
    : StepperWidget(value,
                    Shape{static_cast<int>(keys::OFFSET_HOURS.minimum),
                          static_cast<int>(keys::OFFSET_HOURS.maximum),
                          40,
                          100,
                          &offset_text},
                    parent)
{
}
