/*
 * Reads other programs' accessibility objects through blocking D-Bus calls on one connection,
 * which the constructor opens. nodes_of() picks the applications whose bus name belongs to the
 * wanted process and lets collect() descend from each, checking a child's role, name and state
 * before going deeper. find() repeats that whole walk on each call, and extents() then asks a
 * found node for its place. Nodes are only names and paths, so the object behind one may be gone
 * by the time it is used.
 */
#include "support/accessibility_tree.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString ACCESSIBLE = QStringLiteral("org.a11y.atspi.Accessible");
const QString ROOT_PATH = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString REGISTRY = QStringLiteral("org.a11y.atspi.Registry");
// The limit for one call, not for a walk: each listed node takes up to four calls (role, name,
// state, children).
const int CALL_TIMEOUT_MS = 5000;
// Deep enough for the dialog's scroll area and its rows; a cycle would otherwise never end.
const int MAX_DEPTH = 40;
const int STATE_SHOWING = 25; // AtspiStateType

// The accessibility bus is a bus of its own; the session bus says where it is.
QDBusConnection accessibility_bus()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                                      QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"),
                                                      QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, CALL_TIMEOUT_MS);
    const QString address = reply.arguments().value(0).toString();
    // An error reply carries its message text as an argument, so a non-empty string alone does not
    // prove an address. The connection returned on failure was never opened under that name, which
    // makes connected() false.
    if (reply.type() != QDBusMessage::ReplyMessage || address.isEmpty())
        return QDBusConnection(QStringLiteral("no accessibility bus"));
    return QDBusConnection::connectToBus(address, QStringLiteral("accessibility"));
}

} // namespace

AccessibilityTree::AccessibilityTree()
    : bus_(accessibility_bus())
{
}

bool AccessibilityTree::connected() const
{
    return bus_.isConnected();
}

QList<AccessibleNode> AccessibilityTree::children_of(const QString& service, const QString& path)
{
    QList<AccessibleNode> children;
    const QDBusMessage reply
        = bus_.call(QDBusMessage::createMethodCall(service, path, ACCESSIBLE, QStringLiteral("GetChildren")),
                    QDBus::Block,
                    CALL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    // The argument has to be const: on a non-const QDBusArgument, beginStructure() picks the
    // overload for writing. Each element is a pair of bus name and object path.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        AccessibleNode child;
        QDBusObjectPath child_path;
        list.beginStructure();
        list >> child.service >> child_path;
        list.endStructure();
        child.path = child_path.path();
        children.append(child);
    }
    list.endArray();
    return children;
}

// Appends in pre-order, so a node's descendants follow it directly with larger depths: 0, 1, 2, 1,
// 0 is a window with two children, the first having one of its own, then a second window. A child
// skipped below takes its whole subtree with it. Depths 0 to 40 are listed; a call with 41 returns
// at once.
void AccessibilityTree::collect(const QString& service, const QString& path, QList<AccessibleNode>& out, int depth)
{
    if (depth > MAX_DEPTH)
        return;
    // A copy, because role, name and depth are filled in before it is appended.
    for (AccessibleNode child : children_of(service, path)) {
        const QDBusMessage role = bus_.call(
            QDBusMessage::createMethodCall(child.service, child.path, ACCESSIBLE, QStringLiteral("GetRoleName")),
            QDBus::Block,
            CALL_TIMEOUT_MS);
        QDBusMessage get = QDBusMessage::createMethodCall(
            child.service, child.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << ACCESSIBLE << QStringLiteral("Name");
        const QDBusMessage name = bus_.call(get, QDBus::Block, CALL_TIMEOUT_MS);
        // An object that went away meanwhile (a menu closing) answers with an error: skip it.
        if (role.type() != QDBusMessage::ReplyMessage || name.type() != QDBusMessage::ReplyMessage)
            continue;
        // What is not on the screen (another tab, a closed section, a closed list) is left out:
        // the dialog's whole tree takes minutes to walk on a loaded machine.
        if (!has_state(child, STATE_SHOWING))
            continue;
        child.role = role.arguments().value(0).toString();
        // Properties.Get wraps the value in a variant, which has to be unwrapped before the text
        // can be read.
        child.name = name.arguments().value(0).value<QDBusVariant>().variant().toString();
        child.depth = depth;
        out.append(child);
        collect(child.service, child.path, out, depth + 1);
    }
}

QList<AccessibleNode> AccessibilityTree::nodes_of(qint64 pid)
{
    QList<AccessibleNode> nodes;
    if (!connected())
        return nodes;
    // The registry's root lists every registered program; its bus name tells the process.
    for (const AccessibleNode& application : children_of(REGISTRY, ROOT_PATH)) {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("GetConnectionUnixProcessID"));
        ask << application.service;
        const QDBusMessage reply = bus_.call(ask, QDBus::Block, CALL_TIMEOUT_MS);
        // An application that left the bus gives an error here and is passed over. The loop goes
        // on after a match, so a process with several connections contributes the windows of each.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toLongLong() == pid)
            collect(application.service, application.path, nodes, 0);
    }
    return nodes;
}

AccessibleNode AccessibilityTree::find(qint64 pid, const QString& role, const QString& name)
{
    for (const AccessibleNode& node : nodes_of(pid)) {
        if (node.role == role && node.name == name)
            return node;
    }
    return {};
}

QRect AccessibilityTree::extents(const AccessibleNode& node)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        node.service, node.path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"));
    ask << quint32(0); // screen coordinates
    const QDBusMessage reply = bus_.call(ask, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}

bool AccessibilityTree::has_state(const AccessibleNode& node, int state)
{
    const QDBusMessage reply
        = bus_.call(QDBusMessage::createMethodCall(node.service, node.path, ACCESSIBLE, QStringLiteral("GetState")),
                    QDBus::Block,
                    CALL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Two 32-bit words of state bits.
    QList<quint32> words;
    reply.arguments().first().value<QDBusArgument>() >> words;
    // Bit n sits in word n / 32 at position n % 32: state 25 is tested in the first word with mask
    // 1 << 25, state 40 would be bit 8 of the second. The size check comes first, so a reply of
    // another length reads as not set instead of indexing past the list.
    return words.size() == 2 && (words[state / 32] & (1u << (state % 32))) != 0;
}
