/*
 * Compares a cached rounded background, pixel by pixel, with the same shape painted directly, and
 * checks when the cache makes a new picture. One helper paints straight onto a cleared surface and
 * the other copies the cache's picture onto a used one, so equal images prove the copy stands in
 * for the painting. The last test watches image keys instead of pixels, which shows whether a
 * request was answered with the picture already held.
 */
#include "overlay/background_cache.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

namespace {

// The background as the window painted it straight onto a cleared surface before it was cached.
QImage painted_directly(QSize size, qreal ratio, const QColor& color, qreal radius)
{
    // Rounding up keeps room for a partly covered last column and row. At ratio 1.25 a 197 x 151
    // background is 246.25 x 188.75 device pixels, so the surface is 247 x 189.
    QImage surface(qCeil(size.width() * ratio), qCeil(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(ratio);
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    return surface;
}

// The cached picture copied as the window copies it, onto a surface that still holds an earlier
// frame: the copy must replace every pixel, those of a partly covered last device column included.
QImage copied_from_cache(BackgroundCache& cache, QSize size, qreal ratio, const QColor& color, qreal radius)
{
    QImage surface(qCeil(size.width() * ratio), qCeil(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(ratio);
    // Opaque red stands for the earlier frame: a pixel the copy misses or merely blends over keeps
    // some red and fails the comparison.
    surface.fill(QColor(200, 10, 10, 255));
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), cache.image(size, ratio, color, radius));
    return surface;
}

} // namespace

class TestBackgroundCache : public QObject
{
    Q_OBJECT

private slots:
    void matches_direct_painting_data();
    void matches_direct_painting();
    void repaints_only_on_change();
};

void TestBackgroundCache::matches_direct_painting_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<qreal>("radius");

    QTest::newRow("defaults") << QSize(197, 150) << 1.0 << QColor(0, 0, 0, 127) << 10.0;
    QTest::newRow("square corners") << QSize(160, 40) << 1.0 << QColor(16, 185, 129, 204) << 0.0;
    // The radius of 200 is more than half of either side (150 and 40), so both paths must limit it
    // in the same way.
    QTest::newRow("radius beyond half") << QSize(300, 80) << 1.0 << QColor(255, 255, 255, 25) << 200.0;
    QTest::newRow("fractional radius") << QSize(211, 97) << 1.0 << QColor(32, 40, 48, 255) << 7.5;
    QTest::newRow("clear") << QSize(197, 150) << 1.0 << QColor(0, 0, 0, 0) << 10.0;
    QTest::newRow("double ratio") << QSize(197, 150) << 2.0 << QColor(0, 0, 0, 127) << 10.0;
    QTest::newRow("fractional ratio") << QSize(197, 151) << 1.25 << QColor(51, 102, 153, 127) << 12.0;
}

void TestBackgroundCache::matches_direct_painting()
{
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QFETCH(QColor, color);
    QFETCH(qreal, radius);

    BackgroundCache cache;
    const QImage expected = painted_directly(size, ratio, color, radius);
    QCOMPARE(copied_from_cache(cache, size, ratio, color, radius), expected);
    // Served again from the cache, still the same pixels.
    QCOMPARE(copied_from_cache(cache, size, ratio, color, radius), expected);
}

void TestBackgroundCache::repaints_only_on_change()
{
    BackgroundCache cache;
    const QColor black(0, 0, 0, 127);
    // Two QImages with the same cache key share the same contents, so an unchanged key on the
    // second request means nothing was painted anew.
    const qint64 first = cache.image(QSize(197, 150), 1.0, black, 10).cacheKey();
    QCOMPARE(cache.image(QSize(197, 150), 1.0, black, 10).cacheKey(), first);

    struct Change
    {
        const char* what;
        QSize size;
        qreal ratio;
        QColor color;
        qreal radius;
    };
    // The changes build on each other: each row differs from the one before in a single value, so
    // a missed repaint points to the value named in the row.
    const Change changes[] = {
        {"size", QSize(198, 150), 1.0, black, 10},
        {"ratio", QSize(198, 150), 2.0, black, 10},
        {"colour", QSize(198, 150), 2.0, QColor(0, 0, 1, 127), 10},
        {"alpha", QSize(198, 150), 2.0, QColor(0, 0, 1, 25), 10},
        {"radius", QSize(198, 150), 2.0, QColor(0, 0, 1, 25), 11},
    };
    qint64 previous = first;
    for (const Change& c : changes) {
        // The key is stored before the cache is asked again below. The last check of the round
        // then shows that two more requests with these values still left this picture in place.
        const QImage& picture = cache.image(c.size, c.ratio, c.color, c.radius);
        QVERIFY2(picture.cacheKey() != previous, c.what);
        previous = picture.cacheKey();
        QCOMPARE(copied_from_cache(cache, c.size, c.ratio, c.color, c.radius),
                 painted_directly(c.size, c.ratio, c.color, c.radius));
        QCOMPARE(cache.image(c.size, c.ratio, c.color, c.radius).cacheKey(), previous);
    }
}

QTEST_MAIN(TestBackgroundCache)
#include "tst_background_cache.moc"
