// Draws resources/icon.png and the 16/32/48/256 PNGs for icon.ico (build and run: tools/make_icon.sh).
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QtMath>

#include <cstdio>

namespace {

// Each size is drawn on its own rather than scaled, so the small ones stay sharp.
QImage draw_icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal s = size;
    // The overlay panel: a dark rounded square.
    const qreal inset = s <= 16 ? 0.5 : s * 0.03;
    const QRectF panel(inset, inset, s - 2 * inset, s - 2 * inset);
    QLinearGradient shade(panel.topLeft(), panel.bottomLeft());
    shade.setColorAt(0.0, QColor(0x33, 0x41, 0x55));
    shade.setColorAt(1.0, QColor(0x0f, 0x17, 0x2a));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(panel, s * 0.22, s * 0.22);

    // The clock face: a white ring.
    const QPointF centre(s / 2, s / 2);
    const qreal stroke = qMax(1.5, s * 0.075);
    const qreal radius = s * 0.36;
    painter.setPen(QPen(QColor(0xf8, 0xfa, 0xfc), stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);

    // Hour marks at 12, 3, 6 and 9 where there is room for them.
    if (size >= 32) {
        painter.setPen(QPen(QColor(0x94, 0xa3, 0xb8), qMax(1.0, s * 0.035), Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 4; ++i) {
            const qreal angle = i * M_PI / 2;
            const QPointF dir(qSin(angle), -qCos(angle));
            painter.drawLine(centre + dir * radius * 0.72, centre + dir * radius * 0.86);
        }
    }

    // Hands at ten past ten, the minute hand in the program's green.
    const auto hand = [&](qreal hours_angle, qreal length, qreal width, const QColor& colour) {
        const qreal angle = qDegreesToRadians(hours_angle);
        const QPointF dir(qSin(angle), -qCos(angle));
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, centre + dir * length);
    };
    const qreal hand_width = qMax(1.5, s * 0.07);
    hand(-60, radius * 0.55, hand_width, QColor(0xf8, 0xfa, 0xfc));
    hand(60, radius * 0.8, hand_width, QColor(0x10, 0xb9, 0x81));
    painter.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon <output dir>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    for (const int size : {16, 32, 48, 256}) {
        if (!draw_icon(size).save(dir + QStringLiteral("/icon_%1.png").arg(size))) {
            std::fprintf(stderr, "cannot write icon_%d.png\n", size);
            return 1;
        }
    }
    return 0;
}
