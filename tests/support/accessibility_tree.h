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
};

// The AT-SPI view of other processes on the session bus of the test: what a screen reader reads.
// A program joins it when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on a session bus
// (tests/x11/with_session_bus.sh gives each test its own).
class AccessibilityTree
{
public:
    AccessibilityTree();

    bool connected() const;
    // Every object of the program whose process is `pid`, depth first; empty while it has not
    // registered (registration follows the start by a moment).
    QList<AccessibleNode> nodes_of(qint64 pid);
    // The first object of that program with this role and name; an empty service when none.
    AccessibleNode find(qint64 pid, const QString& role, const QString& name);
    // The object's rectangle in screen coordinates; invalid when it has none.
    QRect extents(const AccessibleNode& node);
    // Whether the object is selected (a tab page shown, a menu entry highlighted).
    bool is_selected(const AccessibleNode& node);

private:
    QList<AccessibleNode> children_of(const QString& service, const QString& path);
    void collect(const QString& service, const QString& path, QList<AccessibleNode>& out, int depth);

    QDBusConnection bus_;
};
