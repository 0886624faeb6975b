/*
 * Reads from the X server how much of the desktop its windows reserve, and reports when that may
 * have changed. read_dock_space() sends its property requests in batches and collects the replies
 * afterwards, so that many windows do not cost a round trip for each property. On the way it
 * selects property events on the docks it finds, which is what lets their later changes reach the
 * event filter of DockSpaceWatch. The filter passes no values on: its callback has to lead to
 * another read, which also selects events on docks that have appeared since.
 */
#ifdef VELTRINO_HAVE_XCB

#include "overlay/x11_dock_space.h"
#include "overlay/xcb_requests.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Indices into the array from wanted_atoms(), so the order must match the names there; ATOM_COUNT
// stays last because it is the array's size.
enum Atom
{
    NET_CLIENT_LIST,
    NET_WORKAREA,
    NET_WM_STRUT_PARTIAL,
    NET_WM_STRUT,
    NET_CURRENT_DESKTOP,
    NET_WM_WINDOW_TYPE,
    NET_WM_WINDOW_TYPE_DOCK,
    ATOM_COUNT
};

// Null without an application object or on another platform plugin. The connection belongs to Qt
// and must not be closed here.
xcb_connection_t* x11_connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::array<xcb_atom_t, ATOM_COUNT> wanted_atoms(xcb_connection_t* connection)
{
    static constexpr std::array<const char*, ATOM_COUNT> names{"_NET_CLIENT_LIST",
                                                               "_NET_WORKAREA",
                                                               "_NET_WM_STRUT_PARTIAL",
                                                               "_NET_WM_STRUT",
                                                               "_NET_CURRENT_DESKTOP",
                                                               "_NET_WM_WINDOW_TYPE",
                                                               "_NET_WM_WINDOW_TYPE_DOCK"};
    return intern_atoms(connection, names);
}

// Only sends the request; values_of() waits for the reply. The length counts 32-bit units, so at
// most 1024 values come back, and the 0 before the window leaves the property in place.
xcb_get_property_cookie_t ask(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return xcb_get_property(connection, 0, window, property, type, 0, 1024);
}

// The property's 32-bit values; empty when it is missing, of another type, or the window is gone
// (the error comes with the reply and is dropped there).
std::vector<std::uint32_t> values_of(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, hence the division: 48 bytes are 12 values. They are copied out
    // because the data lies inside the reply.
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

// Clamped before the cast, since a value above the int range would turn negative: 4294967295
// becomes 1000000. The limit also leaves room for adding such values up.
int as_int(std::uint32_t value)
{
    return static_cast<int>(std::min<std::uint32_t>(value, 1'000'000));
}

// A window with its three property requests under way, kept until every window has been asked.
struct Client
{
    xcb_window_t window;
    xcb_get_property_cookie_t partial;
    xcb_get_property_cookie_t whole;
    xcb_get_property_cookie_t type;
};

// Lets the docks' own property changes reach us, in addition to whatever events this connection
// already takes from them (Qt's own windows take theirs).
void watch_properties(xcb_connection_t* connection, const std::vector<xcb_window_t>& windows)
{
    // The cookies keep the order of the windows, so the second loop can match both by index.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (const xcb_window_t window : windows)
        cookies.push_back(xcb_get_window_attributes(connection, window));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, cookies[i], nullptr));
        // No attributes means that the window is gone. One whose property events this connection
        // already takes needs no second request.
        if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE))
            continue;
        // Setting the event mask replaces this connection's whole selection on the window, so the
        // events already taken are carried over; other clients' selections are separate.
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A dock that has gone meanwhile answers with an error, which is of no interest.
        const xcb_void_cookie_t cookie
            = xcb_change_window_attributes_checked(connection, windows[i], XCB_CW_EVENT_MASK, &mask);
        // Being a checked request, its error would be held for a reply nobody collects; discarding
        // it by sequence number frees it and keeps it out of the event queue that Qt reads.
        xcb_discard_reply(connection, cookie.sequence);
    }
}

} // namespace

std::optional<DockSpace> read_dock_space()
{
    xcb_connection_t* connection = x11_connection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::array<xcb_atom_t, ATOM_COUNT> atoms = wanted_atoms(connection);

    // All four requests go out before the first reply is awaited.
    const xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(connection, root);
    const auto list_cookie = ask(connection, root, atoms[NET_CLIENT_LIST], XCB_ATOM_WINDOW);
    const auto area_cookie = ask(connection, root, atoms[NET_WORKAREA], XCB_ATOM_CARDINAL);
    const auto desktop_cookie = ask(connection, root, atoms[NET_CURRENT_DESKTOP], XCB_ATOM_CARDINAL);

    DockSpace space;
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometry_cookie, nullptr));
    if (!geometry)
        return std::nullopt;
    space.root = QSize(geometry->width, geometry->height);
    const std::vector<std::uint32_t> clients = values_of(connection, list_cookie, XCB_ATOM_WINDOW);
    const std::vector<std::uint32_t> areas = values_of(connection, area_cookie, XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> desktop = values_of(connection, desktop_cookie, XCB_ATOM_CARDINAL);
    // Four values per workspace; the current one's, else the first.
    std::size_t at = desktop.empty() ? 0 : std::size_t{desktop.front()} * 4;
    // With workspace 2 current, the values start at 8. If only one workspace's four values are
    // published, 8 + 4 > 4 and the start falls back to 0.
    if (at + 4 > areas.size())
        at = 0;
    // Checked again because the property may be missing or shorter than four values; the work area
    // then keeps its initial value.
    if (at + 4 <= areas.size())
        space.desktop_work_area
            = QRect(as_int(areas[at]), as_int(areas[at + 1]), as_int(areas[at + 2]), as_int(areas[at + 3]));

    // Two passes: the first queues the requests of every window, the second collects them in the
    // same order.
    std::vector<Client> asked;
    for (const std::uint32_t window : clients) {
        asked.push_back({window,
                         ask(connection, window, atoms[NET_WM_STRUT_PARTIAL], XCB_ATOM_CARDINAL),
                         ask(connection, window, atoms[NET_WM_STRUT], XCB_ATOM_CARDINAL),
                         ask(connection, window, atoms[NET_WM_WINDOW_TYPE], XCB_ATOM_ATOM)});
    }
    std::vector<xcb_window_t> docks;
    for (const Client& client : asked) {
        const std::vector<std::uint32_t> partial = values_of(connection, client.partial, XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> whole = values_of(connection, client.whole, XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> types = values_of(connection, client.type, XCB_ATOM_ATOM);
        const bool dock = std::find(types.begin(), types.end(), atoms[NET_WM_WINDOW_TYPE_DOCK]) != types.end();
        // The twelve-value form is preferred because it also says which stretch of each edge is
        // reserved. A window that sets both properties counts once.
        if (partial.size() >= 12) {
            space.struts.append(DockStrut{as_int(partial[0]),
                                          as_int(partial[1]),
                                          as_int(partial[2]),
                                          as_int(partial[3]),
                                          as_int(partial[4]),
                                          as_int(partial[5]),
                                          as_int(partial[6]),
                                          as_int(partial[7]),
                                          as_int(partial[8]),
                                          as_int(partial[9]),
                                          as_int(partial[10]),
                                          as_int(partial[11])});
        } else if (whole.size() >= 4) {
            // Four values give a depth for each edge but no stretch along it, so the root size
            // read above is passed along.
            space.struts.append(
                whole_edge_strut(as_int(whole[0]), as_int(whole[1]), as_int(whole[2]), as_int(whole[3]), space.root));
        }
        // A dock without a strut is watched as well, so that one it sets later is noticed.
        if (dock || partial.size() >= 12 || whole.size() >= 4)
            docks.push_back(client.window);
    }
    watch_properties(connection, docks);
    // The event selections may still sit in the output buffer, as nothing after them waits for a
    // reply; unsent, they would select nothing.
    xcb_flush(connection);
    return space;
}

// Without an X11 connection no filter is installed and the callback never runs.
DockSpaceWatch::DockSpaceWatch(std::function<void()> changed)
    : on_change(std::move(changed))
{
    xcb_connection_t* connection = x11_connection();
    if (!connection)
        return;
    const std::array<xcb_atom_t, ATOM_COUNT> atoms = wanted_atoms(connection);
    watched_atoms = {atoms[NET_CLIENT_LIST], atoms[NET_WORKAREA], atoms[NET_WM_STRUT_PARTIAL], atoms[NET_WM_STRUT]};
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DockSpaceWatch::~DockSpaceWatch()
{
    // The application object may already be gone when the watch is destroyed. Removing a filter
    // that was never installed does nothing.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Returns false on every path, so that Qt still handles the events seen here.
bool DockSpaceWatch::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*)
{
    if (event_type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, so it is masked off and both kinds count:
    // 156 and 28 are the same type.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const xcb_atom_t atom = reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom;
    // The event's window is not compared, so a watched property counts on any window whose events
    // arrive. The test for no atom keeps zero entries in watched_atoms from matching.
    if (atom != XCB_ATOM_NONE && std::find(watched_atoms.begin(), watched_atoms.end(), atom) != watched_atoms.end())
        on_change();
    return false;
}

#endif
