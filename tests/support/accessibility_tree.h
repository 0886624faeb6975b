#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>

// One object of a program's accessibility tree as assistive technologies see it over AT-SPI.
struct AccessibleNode
{
    QString service; // the program's name on the accessibility bus
    QString path;
    QString role; // AT-SPI role name: "label", "push button", "page tab", "menu item", ...
    QString name; // a label's name is its text as plain text
    int depth = 0; // 0: a window of the program
};

// The AT-SPI view of other processes on the session bus of the test: what a screen reader reads.
// A program joins it when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on a session bus
// (tests/x11/with_session_bus.sh gives each test its own).
class AccessibilityTree
{
public:
    AccessibilityTree();

    bool connected() const;
    // Every object of the program whose process is `pid` that is on the screen, depth first;
    // empty while it has not registered (registration follows the start by a moment).
    QList<AccessibleNode> nodes_of(qint64 pid);
    // The first object of that program with this role and name; an empty service when none.
    AccessibleNode find(qint64 pid, const QString& role, const QString& name);
    // The object's rectangle in screen coordinates; invalid when it has none.
    QRect extents(const AccessibleNode& node);

private:
    bool has_state(const AccessibleNode& node, int state);
    QList<AccessibleNode> children_of(const QString& service, const QString& path);
    void collect(const QString& service, const QString& path, QList<AccessibleNode>& out, int depth);

    QDBusConnection bus_;
};
