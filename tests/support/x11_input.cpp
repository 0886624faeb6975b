/*
 * Each call runs one xdotool process to its end and succeeds only when that exits with 0.
 */
#include "support/x11_input.h"

#include <QProcess>

bool x11_click_at(QPoint global, int button)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"),
                              QString::number(global.x()),
                              QString::number(global.y()),
                              QStringLiteral("click"),
                              QString::number(button)})
           == 0;
}

bool x11_key(const QString& keys)
{
    // execute() returns a negative number when the tool cannot start or crashes, so that counts as
    // failure too.
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}
