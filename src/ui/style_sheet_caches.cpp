#include "ui/style_sheet_caches.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

void drop_style_sheet_caches()
{
    // Every style-sheet style shares the one cache, and a widget with a style sheet of its own
    // has such a style; unpolishing the application through it empties the cache.
    QWidget probe;
    probe.setStyleSheet(QStringLiteral("QWidget {}"));
    probe.style()->unpolish(qApp);
}
