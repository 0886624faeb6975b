/*
 * Shows or hides a content area below a checkable title button. The button's checked state is the
 * only record of whether the section is open; on_pressed() copies it to the arrow and the content.
 */
#include "ui/collapsible_box.h"

#include <QToolButton>
#include <QVBoxLayout>

CollapsibleBox::CollapsibleBox(const QString& title, QWidget* parent)
    : QWidget(parent)
    , toggle_button(new QToolButton(this))
    , content_widget(new QWidget(this))
    , main_layout(new QVBoxLayout(content_widget))
{
    toggle_button->setText(title);
    toggle_button->setCheckable(true);
    toggle_button->setChecked(false);
    toggle_button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; font-weight: bold; color: #2563eb; font-size: 12px; }"));
    toggle_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_button->setArrowType(Qt::RightArrow);
    // clicked comes only from a click, so code that calls setChecked() must also call on_pressed()
    // to update arrow and content.
    connect(toggle_button, &QToolButton::clicked, this, &CollapsibleBox::on_pressed);

    main_layout->setContentsMargins(10, 5, 10, 5);
    content_widget->hide();

    auto* box_layout = new QVBoxLayout(this);
    box_layout->setSpacing(0);
    box_layout->setContentsMargins(0, 0, 0, 0);
    box_layout->addWidget(toggle_button);
    box_layout->addWidget(content_widget);
}

void CollapsibleBox::on_pressed()
{
    // The click has already flipped the checked state.
    const bool expanded = toggle_button->isChecked();
    toggle_button->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_widget->setVisible(expanded);
}
