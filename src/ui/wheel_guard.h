#pragma once

#include <QObject>

class QAbstractScrollArea;

// While it lives, a wheel turned over an unfocused combo box, spin box or slider inside `area`
// scrolls the area instead: scrolling a long form must not change the value that slides under
// the pointer. A control that has the focus still takes the wheel.
class WheelGuard final : public QObject
{
public:
    explicit WheelGuard(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* area;
};
