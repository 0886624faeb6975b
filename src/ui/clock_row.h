#pragma once

#include "ui/monitor_form.h"

#include <QWidget>

class CustomOffsetWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// One clock of the panel's clock list: label, zone, custom offset (shown only for the custom
// zone), date switch and delete button.
class ClockRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClockRow)

public:
    explicit ClockRow(const ClockForm& clock, QWidget* parent = nullptr);

    // The row as it stands; the label untrimmed.
    ClockForm current() const;

    QLineEdit* label_edit = nullptr;
    QComboBox* tz_combo = nullptr;
    CustomOffsetWidget* offset_spin = nullptr;
    QCheckBox* date_check = nullptr;
    QPushButton* del_btn = nullptr;

signals:
    void changed();
    void remove_requested();

private:
    void show_offset_for_zone();
};
