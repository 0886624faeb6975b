#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where the dialog goes on a screen: `preferred` where it fits into `available` together with the
// window frame `frame`, else as much of it as fits in each direction; centred on `available`.
// The result is the client rectangle, as QWidget::setGeometry takes it.
QRect fitted_dialog_geometry(QSize preferred, QMargins frame, QRect available);
