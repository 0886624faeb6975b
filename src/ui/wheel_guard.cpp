#include "ui/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool takes_wheel_for_its_value(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
           || (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

} // namespace

WheelGuard::WheelGuard(QAbstractScrollArea* scroll_area)
    : QObject(scroll_area)
    , area(scroll_area)
{
    // Rows are added while the dialog is open, so one filter for all of them rather than one per
    // control; it looks only at wheel and polish events, and only while the area exists.
    qApp->installEventFilter(this);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!takes_wheel_for_its_value(widget) || !area->isAncestorOf(widget))
        return false;
    if (type == QEvent::Polish) {
        // Otherwise the wheel itself would give the control the focus before it reaches here.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus())
        return false;
    // Handed to the area's own scroll bar: a synthetic event would not climb to the area by itself.
    QCoreApplication::sendEvent(area->verticalScrollBar(), event);
    return true;
}
