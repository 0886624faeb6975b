#pragma once

#include <QPushButton>
#include <QString>

// A button showing a colour setting: a click opens the colour dialog over `dialog_parent`, and
// a chosen colour becomes the button's value and face. The panel's four colour buttons are
// this one control with their own face.
class ColorChoice final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorChoice)

public:
    using Face = QString (*)(const QString& color);

    ColorChoice(const QString& text, Face face_style, QWidget* dialog_parent);

    QString color() const;
    // Shows `value` without emitting: loading a record previews nothing.
    void set_color(const QString& value);

signals:
    // The user chose a colour; a cancelled dialog changes nothing.
    void chosen();

private:
    void choose();

    const Face face;
    QWidget* const dialog_owner;
    QString current;
};
