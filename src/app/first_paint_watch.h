#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Tells when each of a set of windows has been painted once. The paint is seen as it begins;
// the window's contents reach the screen before control is back in the event loop.
class FirstPaintWatch final : public QObject
{
    Q_OBJECT

public:
    void watch(QWidget* window);
    bool done() const; // every watched window painted, closed or gone

signals:
    void all_painted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> waiting;
};
