#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// A "－" button, a framed value label and a "＋" button; no text entry. The buttons step the
// value by 1 within a range; a press that would leave it does nothing. The two steppers of the
// panel differ only in range, text and sizes.
class StepperWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepperWidget)

public:
    double value() const;
    QString get_text() const;
    void decrease();
    void increase();
    // Shows the value and emits valueChanged.
    void update_ui();

    QPushButton* btn_minus = nullptr;
    QLabel* lbl = nullptr;
    QPushButton* btn_plus = nullptr;

signals:
    void valueChanged();

protected:
    struct Shape
    {
        int minimum;
        int maximum;
        int label_width;
        int widget_width; // 0: not fixed
        QString (*text)(double value);
    };
    StepperWidget(double value, const Shape& shape, QWidget* parent);

    double val;
    const Shape shape;
};
