#ifdef VELTRINO_HAVE_XCB

#include "overlay/x11_input_shape.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QLatin1StringView>
#include <QObject>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

constexpr QLatin1StringView WATCHER_NAME{"veltrino_map_watcher"};

xcb_connection_t* x11_connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Qt gives the window its empty input shape before it maps it. Openbox gives its frame the
// client's input shape only when that shape changes after openbox took the window on; a shape
// set earlier left the frame with its full input area, taking every click over the overlay. A
// window manager maps the window only after it took it on, so a shape set then reaches the frame.
class MapWatcher final : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit MapWatcher(QWindow* window)
        : QObject(window)
        , window_(window)
    {
        setObjectName(WATCHER_NAME);
        qGuiApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_MAP_NOTIFY)
            return false;
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        // The native window is replaced when some flags change; only the current one counts.
        if (!window_->handle() || map->window != static_cast<xcb_window_t>(window_->winId()))
            return false;
        if (window_->flags() & Qt::WindowTransparentForInput)
            clear_input_shape(map->window);
        return false; // Qt handles the map as before
    }

private:
    static void clear_input_shape(xcb_window_t window)
    {
        xcb_connection_t* connection = x11_connection();
        // A request of an extension the server lacks would close the connection.
        const xcb_query_extension_reply_t* shape
            = connection ? xcb_get_extension_data(connection, &xcb_shape_id) : nullptr;
        if (!shape || !shape->present)
            return;
        xcb_shape_rectangles(
            connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0, nullptr);
        xcb_flush(connection);
    }

    QWindow* const window_; // the parent, so it outlives the watcher
};

} // namespace

void keep_frame_click_through(QWindow* window)
{
    if (!window || !x11_connection() || window->findChild<QObject*>(WATCHER_NAME, Qt::FindDirectChildrenOnly))
        return;
    new MapWatcher(window);
}

#endif
