/*
 * Feeds made-up displays into Qt through its platform layer. A PluggedScreen holds the two
 * rectangles Qt asks for, and the functions below report its arrival, change and removal to
 * QWindowSystemInterface, which creates and deletes the QScreen that belongs to it.
 */
#include "support/plugged_screen.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

class PluggedScreen : public QPlatformScreen
{
public:
    PluggedScreen(const QRect& geometry, const QRect& available_geometry)
        : geometry_(geometry)
        , available_(available_geometry)
    {
    }
    QRect geometry() const override
    {
        return geometry_;
    }
    QRect availableGeometry() const override
    {
        return available_;
    }
    void set_geometry(const QRect& geometry, const QRect& available_geometry)
    {
        geometry_ = geometry;
        available_ = available_geometry;
    }
    int depth() const override
    {
        return 32;
    }
    QImage::Format format() const override
    {
        return QImage::Format_ARGB32_Premultiplied;
    }

private:
    QRect geometry_;
    QRect available_;
};

} // namespace

QScreen* plug_screen(const QRect& geometry, const QRect& available_geometry)
{
    // handleScreenAdded() returns nothing, so a grown screen list is the sign that Qt took the
    // display.
    const auto before = QGuiApplication::screens().size();
    auto* platform_screen = new PluggedScreen(geometry, available_geometry);
    QWindowSystemInterface::handleScreenAdded(platform_screen);
    return QGuiApplication::screens().size() > before ? platform_screen->screen() : nullptr;
}

// The cast is unchecked, so the screen must come from plug_screen(); the handle of any other is
// not a PluggedScreen.
void change_plugged_screen(QScreen* screen, const QRect& geometry, const QRect& available_geometry)
{
    // Qt keeps the geometry the event brings; the platform screen reports it from then on too.
    static_cast<PluggedScreen*>(screen->handle())->set_geometry(geometry, available_geometry);
    QWindowSystemInterface::handleScreenGeometryChange(screen, geometry, available_geometry);
}

// Qt deletes the platform screen along with the QScreen, so nothing here has to free it, and the
// pointer must not be used afterwards.
void unplug_screen(QScreen* screen)
{
    QWindowSystemInterface::handleScreenRemoved(screen->handle());
}
