#include "app/tray_icon_image.h"

#include "app/resource_path.h"

#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

const int CANVAS_SIZE = 64;
const QRect BADGE_RECT(36, 0, 28, 28);
const QColor BADGE_COLOR(239, 68, 68);

} // namespace

QIcon compiled_tray_icon()
{
    // The resource sits in a static library: registered by hand, or the linker drops it.
    static const bool registered = [] {
        Q_INIT_RESOURCE(veltrino);
        return true;
    }();
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/veltrino/icon.png"));
}

QIcon load_tray_base_icon()
{
    const QString ico_path = get_resource_path(QStringLiteral("icon.ico"));
    const QString chosen = QFileInfo::exists(ico_path) ? ico_path : get_resource_path(QStringLiteral("icon.png"));
    if (!QFileInfo::exists(chosen))
        return compiled_tray_icon();
    return QIcon(chosen);
}

QImage draw_badge_image(const QIcon& base, int unread)
{
    QImage canvas(CANVAS_SIZE, CANVAS_SIZE, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (!base.isNull()) {
        // Ask for device pixel ratio 1 so a high-DPI screen does not change the canvas; a file
        // holding only smaller pictures is scaled up to fill the canvas.
        const QPixmap pixmap = base.pixmap(QSize(CANVAS_SIZE, CANVAS_SIZE), 1.0);
        if (!pixmap.isNull())
            painter.drawPixmap(QRect(0, 0, CANVAS_SIZE, CANVAS_SIZE), pixmap);
    }

    if (unread > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(BADGE_COLOR);
        painter.drawEllipse(BADGE_RECT);

        QFont font(QStringLiteral("Arial"), 12);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255));
        const QString text = unread < 10 ? QString::number(unread) : QStringLiteral("9+");
        painter.drawText(BADGE_RECT, Qt::AlignCenter, text);
    }
    painter.end();
    return canvas;
}

QIcon make_tray_icon(const QIcon& base, int unread)
{
    if (unread <= 0)
        return base;
    return QIcon(QPixmap::fromImage(draw_badge_image(base, unread)));
}
