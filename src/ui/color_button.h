#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

// The face of the text and background colour buttons: the colour, with black text only on
// exactly "#ffffff" (a hand-edited "#FFFFFF" gets white text, as any other colour).
QString contrast_face_style(const QString& color);

// The face of the countdown and alert colour buttons: the colour alone.
QString swatch_face_style(const QString& color);

// Runs the toolkit's modal colour dialog; the chosen colour as lower-case "#rrggbb", nothing
// when the user cancels.
std::optional<QString> choose_color(const QColor& initial, QWidget* parent);
