/*
 * Keeps a colour as text, paints the button through the given face function and lets a click
 * replace the colour.
 */
#include "ui/color_choice.h"

#include "ui/color_button.h"

ColorChoice::ColorChoice(const QString& text, Face face_style, QWidget* dialog_parent)
    : QPushButton(text)
    , face(face_style)
    , dialog_owner(dialog_parent)
{
    connect(this, &QPushButton::clicked, this, &ColorChoice::choose);
}

QString ColorChoice::color() const
{
    return current;
}

void ColorChoice::set_color(const QString& value)
{
    current = value;
    setStyleSheet(face(current));
}

void ColorChoice::choose()
{
    if (const auto picked = choose_color(QColor(current), dialog_owner)) {
        // Stored before the signal, so a listener that calls color() gets the new value.
        set_color(*picked);
        emit chosen();
    }
}
