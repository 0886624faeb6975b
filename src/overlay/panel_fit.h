#pragma once

#include <QFont>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The size of a rich text laid out in `font` without wrapping, measured as the panel's fitting
// measures it.
QSizeF rich_text_size(const QString& html, const QFont& font);

// The panel's rich text made to fit `room`, the space the text has inside the panel:
// - a line too wide is elided with "…" inside the first of `titles` that it shows (an event's
//   title: the countdown text around it stays whole), else at its end;
// - then, while the text is too high, lines are dropped from the bottom: countdown lines first,
//   then the clocks' lines, down to the first clock line.
// The clocks are the text's first block, or its last when `countdown_on_top`; every other block
// is a countdown line. The text that fits is returned as it came.
QString
fit_rich_text(const QString& html, const QFont& font, QSize room, const QStringList& titles, bool countdown_on_top);
