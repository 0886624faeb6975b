/*
 * Drives a program the way a user would: finds its parts through the accessibility tree or its X11
 * windows, then sends clicks and keys to the screen. Actions poll through wait_until() first,
 * since windows and controls appear some time after whatever opens them.
 */
#include "support/desktop_user.h"

#include "support/accessibility_tree.h"
#include "support/user_program.h"
#include "support/x11_input.h"
#include "support/x11_properties.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    return QTest::qWaitFor(condition, timeout_ms);
}

QStringList overlay_texts(AccessibilityTree& tree, const UserProgram& program)
{
    // An overlay is a plain window (a filler) whose child is its label; the dialog is a dialog.
    QStringList texts;
    // Depends on the depth-first order of nodes_of(): the latest depth 0 node is the window that
    // the following depth 1 nodes belong to.
    bool in_overlay = false;
    for (const AccessibleNode& node : tree.nodes_of(program.pid())) {
        if (node.depth == 0)
            in_overlay = node.role == QLatin1String("filler");
        else if (in_overlay && node.depth == 1 && node.role == QLatin1String("label"))
            texts.append(node.name);
    }
    return texts;
}

QString overlay_text(AccessibilityTree& tree, const UserProgram& program)
{
    return overlay_texts(tree, program).value(0);
}

bool click_control(AccessibilityTree& tree, const UserProgram& program, const QString& role, const QString& name)
{
    QRect where;
    const bool found = wait_until(
        [&] {
            // The node is looked up afresh on each poll, and an empty rectangle counts as not
            // there yet, so the centre is usable once the wait succeeds.
            const AccessibleNode node = tree.find(program.pid(), role, name);
            where = node.service.isEmpty() ? QRect() : tree.extents(node);
            return where.isValid() && !where.isEmpty();
        },
        30000);
    if (!found) {
        qWarning("no %s \"%s\" on the screen", qPrintable(role), qPrintable(name));
        return false;
    }
    return x11_click_at(where.center());
}

bool choose_from_tray(const UserProgram& program, TrayEntry entry)
{
    quint64 icon = 0;
    if (!wait_until([&] { return (icon = program.tray_icon_window()) != 0; }, 30000)) {
        qWarning("no tray icon");
        return false;
    }
    // A click that arrives before the icon is embedded opens nothing, so it is repeated.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!x11_click_at(x11_geometry(icon).center(), 3))
            return false;
        // Keys go out only with a popup open; five attempts of 5 seconds each without one end in
        // the warning below.
        if (wait_until([&] { return !program.popup_windows().isEmpty(); }, 5000)) {
            QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")};
            // The first Down selects the first entry, so entry n takes n + 1 presses: settings
            // one, exit three.
            for (int step = 0; step <= static_cast<int>(entry); ++step)
                keys.append(QStringLiteral("Down"));
            keys.append(QStringLiteral("Return"));
            return QProcess::execute(QStringLiteral("xdotool"), keys) == 0;
        }
    }
    qWarning("the tray menu did not open");
    return false;
}

bool dialog_tab_shown(AccessibilityTree& tree, const UserProgram& program, const QString& title)
{
    return !tree.find(program.pid(), QStringLiteral("page tab list"), title).service.isEmpty();
}
