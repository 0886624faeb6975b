/*
 * Checks that draw_image_in leaves the same pixels as drawing the whole picture under the same
 * clip. Each data row gives a pixel ratio and a region; the test fills two equal targets, paints
 * one each way and compares them in full, so a pixel missed or shifted inside the clip fails the
 * row.
 */
#include "overlay/region_copy.h"

#include <QGuiApplication>
#include <QTest>

namespace {

// A window-sized picture that differs from pixel to pixel, at a pixel ratio.
QImage picture(QSize size, qreal ratio)
{
    // The product is in device pixels and rounds to whole ones: 980 x 255 at ratio 1.25 becomes
    // 1225 x 319.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba(x % 256, y % 256, (x * y) % 256, (x + y) % 256)));
    }
    // The loops above ran over device pixels; from here on painters measure this image in logical
    // units.
    image.setDevicePixelRatio(ratio);
    return image;
}

// What the previous frame left: something else everywhere.
QImage target(QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(10, 200, 30, 200));
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

class TestRegionCopy : public QObject
{
    Q_OBJECT

private slots:
    void same_pixels_as_the_whole_picture_data();
    void same_pixels_as_the_whole_picture();
};

void TestRegionCopy::same_pixels_as_the_whole_picture_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRegion>("region");

    const QRegion digits = QRegion(497, 87, 69, 56) + QRegion(932, 163, 33, 35) + QRegion(748, 198, 57, 49);
    QTest::newRow("changed digits") << qreal(1) << digits;
    QTest::newRow("whole window") << qreal(1) << QRegion(0, 0, 980, 255);
    QTest::newRow("pixel ratio 2") << qreal(2) << digits;
    // At 1.25 region edges can fall between pixels: x 497 lands on 621.25.
    QTest::newRow("fractional pixel ratio") << qreal(1.25) << digits;
}

// Copied with the Source mode through the paint event's clip, as the window paints.
void TestRegionCopy::same_pixels_as_the_whole_picture()
{
    QFETCH(qreal, ratio);
    QFETCH(QRegion, region);
    const QSize size(980, 255);
    const QImage background = picture(size, ratio);

    QImage ours = target(size, ratio);
    QImage whole = target(size, ratio);
    for (QImage* image : {&ours, &whole}) {
        QPainter painter(image);
        painter.setClipRegion(region);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (image == &ours)
            draw_image_in(painter, background, region);
        else
            painter.drawImage(QPointF(0, 0), background);
    }
    QCOMPARE(ours, whole);
    // If neither pass painted, the two targets would still be equal.
    QVERIFY(ours != target(size, ratio)); // something was drawn
}

QTEST_MAIN(TestRegionCopy)
#include "tst_region_copy.moc"
