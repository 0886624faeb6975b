#pragma once

#include <QWidget>

// An ordinary window that counts the clicks reaching it, for the click-through checks.
class ClickTarget : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        ++presses;
    }
};
