#pragma once

#include "ui/stepper_widget.h"

// Whole-hour offset from UTC for a clock of the custom zone: -23..23 by the buttons. The value
// given is kept as it is, so a hand-edited 30 shows "+30h" until "－" brings it down.
class CustomOffsetWidget final : public StepperWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomOffsetWidget)

public:
    explicit CustomOffsetWidget(double value = 0, QWidget* parent = nullptr);
};

// "+9h", "-5h", "±0h".
QString offset_text(double hours);
