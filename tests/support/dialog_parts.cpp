/*
 * Looks up the settings dialog's controls by object name, each accessor fixing the widget type and
 * the name.
 */
#include "support/dialog_parts.h"

#include "ui/settings_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// findChild() searches all descendants and matches type and name together, so a renamed or retyped
// control trips the assertion; with assertions compiled out the caller gets null.
template <typename Widget>
Widget* named(const SettingsDialog& dialog, const char* name)
{
    auto* widget = dialog.findChild<Widget*>(QLatin1String(name));
    Q_ASSERT(widget);
    return widget;
}

} // namespace

QTabWidget* tab_widget(const SettingsDialog& dialog)
{
    return named<QTabWidget>(dialog, "tabs");
}

QComboBox* display_combo(const SettingsDialog& dialog)
{
    return named<QComboBox>(dialog, "display_choice");
}

QStackedWidget* display_pages(const SettingsDialog& dialog)
{
    return named<QStackedWidget>(dialog, "display_pages");
}

QPushButton* reset_button(const SettingsDialog& dialog)
{
    return named<QPushButton>(dialog, "reset_button");
}

QPushButton* save_button(const SettingsDialog& dialog)
{
    return named<QPushButton>(dialog, "save_button");
}
