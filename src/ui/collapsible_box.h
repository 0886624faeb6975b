#pragma once

#include <QString>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

// An expandable section: a bold title with an arrow above a content area that starts hidden.
// Callers fill `main_layout`.
class CollapsibleBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollapsibleBox)

public:
    explicit CollapsibleBox(const QString& title = QString(), QWidget* parent = nullptr);

    void on_pressed();

    QToolButton* toggle_button = nullptr;
    QWidget* content_widget = nullptr;
    QVBoxLayout* main_layout = nullptr;
};
