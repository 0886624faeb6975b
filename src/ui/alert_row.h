#pragma once

#include "ui/monitor_form.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// One countdown colour alert: a number with its unit, the colour, bold and delete.
class AlertRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertRow)

public:
    explicit AlertRow(const AlertForm& alert, QWidget* parent = nullptr);

    // The threshold is the number times the unit's seconds.
    AlertForm current() const;
    // Opens the colour dialog as a window of its own, at the toolkit's default white.
    void choose_color();

    QSpinBox* val = nullptr;
    QComboBox* unit = nullptr;
    QPushButton* color_btn = nullptr;
    QCheckBox* bold = nullptr;
    QPushButton* del_btn = nullptr;

signals:
    void changed();
    void remove_requested(AlertRow* row);

private:
    QString color;
};
