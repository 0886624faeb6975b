/*
 * Makes the style sheets for colour buttons and wraps the modal colour dialog, turning its result
 * into text.
 */
#include "ui/color_button.h"

#include <QColorDialog>

QString contrast_face_style(const QString& color)
{
    const QLatin1String text = color == QLatin1String("#ffffff") ? QLatin1String("black") : QLatin1String("white");
    return QStringLiteral("background-color: %1; color: %2; border: 1px solid #ccc; padding: 4px;").arg(color, text);
}

QString swatch_face_style(const QString& color)
{
    return QStringLiteral("background-color: %1; border: 1px solid #aaa;").arg(color);
}

std::optional<QString> choose_color(const QColor& initial, QWidget* parent)
{
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    // HexRgb leaves out the alpha channel, so the text has seven characters.
    return chosen.name(QColor::HexRgb);
}
