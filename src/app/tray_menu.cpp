/*
 * Builds the tray menu and wires its entries to the two callbacks, which the connections hold by
 * value.
 */
#include "app/tray_menu.h"

#include <QAction>

QMenu* create_tray_menu(std::function<void(int tab)> open_settings, std::function<void()> quit)
{
    auto* menu = new QMenu();
    const auto settings_entry = [&](const QString& text, int tab) {
        QAction* action = menu->addAction(text);
        // The menu is the connection's context, so deleting it drops the handler; open_settings
        // and tab are copied because the handler outlives this call.
        QObject::connect(action, &QAction::triggered, menu, [open_settings, tab] {
            if (open_settings)
                open_settings(tab);
        });
    };
    settings_entry(QStringLiteral("⚙️ 時計の設定 (Settings)"), 0);
    settings_entry(QStringLiteral("🎨 外観・世界時計の設定"), 1);
    menu->addSeparator();
    QAction* exit_action = menu->addAction(QStringLiteral("❌ 終了する (Exit)"));
    QObject::connect(exit_action, &QAction::triggered, menu, [quit = std::move(quit)] {
        if (quit)
            quit();
    });
    return menu;
}
