/*
 * Asks the window manager to show a window on every desktop and to leave it out of the taskbar and
 * pager. An unmapped window gets the wishes written into its properties, and in either case they
 * are also sent as client messages to the root window. The window's attributes and geometry are
 * read first, because they decide on the property route and supply the root to send to. The final
 * flush sends off whatever is still buffered.
 */
#ifdef VELTRINO_HAVE_XCB

#include "overlay/x11_window_hints.h"
#include "overlay/xcb_requests.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Values set by the window manager protocol, not free choices: the desktop number for all
// desktops, the action that adds a state, and the mark of a request from an ordinary application.
constexpr std::uint32_t ALL_DESKTOPS = 0xFFFFFFFF;
constexpr std::uint32_t STATE_ADD = 1;
constexpr std::uint32_t FROM_APPLICATION = 1;

// The order must match the names in wanted_atoms(), whose result is indexed with these.
enum Atom
{
    NET_WM_STATE,
    NET_WM_STATE_SKIP_TASKBAR,
    NET_WM_STATE_SKIP_PAGER,
    NET_WM_STATE_STICKY,
    NET_WM_DESKTOP,
    ATOM_COUNT
};

std::array<xcb_atom_t, ATOM_COUNT> wanted_atoms(xcb_connection_t* connection)
{
    static constexpr std::array<const char*, ATOM_COUNT> names{"_NET_WM_STATE",
                                                               "_NET_WM_STATE_SKIP_TASKBAR",
                                                               "_NET_WM_STATE_SKIP_PAGER",
                                                               "_NET_WM_STATE_STICKY",
                                                               "_NET_WM_DESKTOP"};
    return intern_atoms(connection, names);
}

// The window's states before the window manager has seen it; Qt merges its own into them when it
// maps the window, so ours survive.
void add_states_before_map(xcb_connection_t* connection,
                           xcb_window_t window,
                           xcb_atom_t property,
                           const std::vector<xcb_atom_t>& wanted)
{
    std::vector<xcb_atom_t> states;
    const Reply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    // A missing property, or one of another type, leaves the list empty, so just the wanted states
    // are written.
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        states.assign(data, data + xcb_get_property_value_length(current.get()) / 4);
    }
    // Each state is added only if absent, so a repeated call leaves the list as it is. With STICKY
    // already set, only the other two are appended.
    for (const xcb_atom_t state : wanted) {
        if (std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    }
    // Replacing the property drops what it held, which is why the existing states were read into
    // the list first.
    xcb_change_property(connection,
                        XCB_PROP_MODE_REPLACE,
                        window,
                        property,
                        XCB_ATOM_ATOM,
                        32,
                        static_cast<std::uint32_t>(states.size()),
                        states.data());
}

// Requests to a window manager travel as events on the root window; the target window is named
// inside the event.
void send_to_root(xcb_connection_t* connection,
                  xcb_window_t root,
                  xcb_window_t window,
                  xcb_atom_t type,
                  const std::array<std::uint32_t, 5>& data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // Five 32-bit values fill the event's 20 data bytes exactly; the array's fixed size keeps the
    // copy in bounds.
    std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
    // The masks choose who receives the event: clients that selected either of them on the root,
    // among them the window manager, which holds the redirect.
    xcb_send_event(connection,
                   0,
                   root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void set_desktop_wide_hints(QWindow* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    // winId() creates the native window if there is none yet, so the requests below have an id to
    // work on.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::array<xcb_atom_t, ATOM_COUNT> atoms = wanted_atoms(connection);
    const std::vector<xcb_atom_t> wanted{
        atoms[NET_WM_STATE_SKIP_TASKBAR], atoms[NET_WM_STATE_SKIP_PAGER], atoms[NET_WM_STATE_STICKY]};

    // Both replies are awaited, and a null one means that the request failed, as for a window
    // already destroyed; nothing is changed then.
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!attributes || !geometry)
        return;
    // Not mapped yet, or its map request still with the window manager: the properties are
    // read when the window manager takes the window on.
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        // Comes before the messages, so that a window manager taking the window on from here can
        // already find the states.
        add_states_before_map(connection, id, atoms[NET_WM_STATE], wanted);
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, id, atoms[NET_WM_DESKTOP], XCB_ATOM_CARDINAL, 32, 1, &ALL_DESKTOPS);
    }
    // A managed window takes requests only. Sent in any case: a window manager that read the
    // properties before they were set finds these after the map request, and one that does not
    // manage the window yet ignores them.
    send_to_root(
        connection, geometry->root, id, atoms[NET_WM_STATE], {STATE_ADD, wanted[0], wanted[1], FROM_APPLICATION, 0});
    // One message has room for two states, so the third needs its own; the 0 after it says that
    // there is no second.
    send_to_root(connection, geometry->root, id, atoms[NET_WM_STATE], {STATE_ADD, wanted[2], 0, FROM_APPLICATION, 0});
    // The layout differs from a state message: the desktop comes first, with no action before it,
    // and the source follows directly.
    send_to_root(connection, geometry->root, id, atoms[NET_WM_DESKTOP], {ALL_DESKTOPS, FROM_APPLICATION, 0, 0, 0});
    // No reply is awaited after the messages, so without this they could stay in the buffer until
    // some later request.
    xcb_flush(connection);
}

#endif
