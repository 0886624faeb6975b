#pragma once

#include "ui/stepper_widget.h"

// Minutes between calendar fetches, 1..60.
class CustomIntervalWidget final : public StepperWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomIntervalWidget)

public:
    explicit CustomIntervalWidget(double value = 5, QWidget* parent = nullptr);

    // Clamps into 1..60 and shows the value without emitting, so loading a record previews nothing.
    void set_value(double value);
};

// "5 分".
QString interval_text(double minutes);
