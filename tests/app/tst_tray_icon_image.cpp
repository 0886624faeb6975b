/*
 * Checks the tray icon from its source file to the finished picture: which directory resources
 * come from, which icon file is used as the base, and how the unread badge is drawn over it. Solid
 * colours make the source visible, red for the ICO and green for the PNG, so reading one pixel
 * tells which file was used. The badge is checked by pixels on a 64 x 64 canvas. The file lookup
 * depends on the process-wide working directory, which init() saves and cleanup() restores around
 * each test.
 */
#include "app/resource_path.h"
#include "app/tray_icon_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

const QPointF BADGE_CENTRE(50, 14); // centre of the 28 x 28 square at (36, 0)
const QColor BADGE_RED(239, 68, 68);

// The circle has radius 14, and the margin widens it. Pixel (36, 0) has its centre 13.5 away from
// the badge centre on both axes, about 19.1 in all, so it is outside even with a margin of 1.
bool inside_badge_circle(int x, int y, double margin)
{
    // Pixel centres, so antialiased edge pixels fall within the margin.
    return std::hypot(x + 0.5 - BADGE_CENTRE.x(), y + 0.5 - BADGE_CENTRE.y()) <= 14 + margin;
}

// The threshold of 240 accepts nearly white text pixels but not the badge colour, nor the blends
// at the edges of a glyph where green and blue are clearly lower.
bool is_white(const QColor& c)
{
    return c.alpha() == 255 && c.red() >= 240 && c.green() >= 240 && c.blue() >= 240;
}

// The icon holds a single picture of the given size, so a test can choose one smaller than the
// canvas.
QIcon solid_icon(const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QImage solid_image(const QColor& colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestTrayIconImage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void badge_on_empty_base_data();
    void badge_on_empty_base();
    void badge_caps_at_nine_plus();
    void badge_over_base_icon();
    void no_unread_shows_the_base_icon();

    void icon_file_lookup_data();
    void icon_file_lookup();
    void icon_file_lookup_is_repeated_on_every_call();
    void shipped_icon_holds_every_size();

    void resource_directory_choice_data();
    void resource_directory_choice();
    void development_resource_path_is_the_working_directory();

private:
    // Working directory at the start of the current test, kept so that cleanup() can put it back.
    QString previous_cwd_;
};

// Qt Test calls this before every data row and cleanup() after it, also when a check failed.
// Without the pair, a directory set by one test would decide which icon files the next one finds.
void TestTrayIconImage::init()
{
    previous_cwd_ = QDir::currentPath();
}

void TestTrayIconImage::cleanup()
{
    QDir::setCurrent(previous_cwd_);
}

void TestTrayIconImage::badge_on_empty_base_data()
{
    QTest::addColumn<int>("unread");
    QTest::newRow("none") << 0;
    QTest::newRow("three") << 3;
    QTest::newRow("nine") << 9;
    // The first number past the cap; 9 is the last one shown as itself.
    QTest::newRow("ten shows 9+") << 10;
}

// Goes over the whole canvas: outside the circle each pixel must be fully transparent, and inside
// it the white ones are counted as proof of text. With nothing unread there is no circle, so the
// entire canvas must be transparent.
void TestTrayIconImage::badge_on_empty_base()
{
    QFETCH(int, unread);
    const QImage image = draw_badge_image(QIcon(), unread);
    QCOMPARE(image.size(), QSize(64, 64));

    int white_pixels = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The margin of one pixel leaves the soft edge of the circle out of the transparency
            // check.
            if (unread == 0 || !inside_badge_circle(x, y, 1.0)) {
                if (c.alpha() != 0)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is not transparent").arg(x).arg(y)));
            } else if (is_white(c)) {
                ++white_pixels;
            }
        }
    }
    // The checks below need a badge, and for zero the loop has already shown the canvas to be
    // empty.
    if (unread == 0)
        return;

    // Near the rim, above, below and beside the text, the circle is the plain badge colour.
    for (const QPoint p : {QPoint(50, 2), QPoint(50, 25), QPoint(38, 14), QPoint(61, 14), QPoint(42, 5)})
        QCOMPARE(image.pixelColor(p), BADGE_RED);
    // Just outside the circle, in the square's corners, nothing is drawn.
    for (const QPoint p : {QPoint(36, 0), QPoint(36, 27), QPoint(63, 27)})
        QCOMPARE(image.pixelColor(p).alpha(), 0);
    // A low bound on purpose: the exact number of white pixels depends on the font and its
    // smoothing.
    QVERIFY2(white_pixels > 10, "no white text in the badge");
}

// Whole images are compared: 57 must look exactly like 10, while 9 and 10 differ and so do 3 and
// 9. The text therefore follows the number up to nine and then stays the same.
void TestTrayIconImage::badge_caps_at_nine_plus()
{
    const QImage nine = draw_badge_image(QIcon(), 9);
    const QImage ten = draw_badge_image(QIcon(), 10);
    QVERIFY(nine != ten);
    QCOMPARE(draw_badge_image(QIcon(), 57), ten);
    QVERIFY(draw_badge_image(QIcon(), 3) != nine);
}

void TestTrayIconImage::badge_over_base_icon()
{
    // A base holding only a 16 px picture still covers the whole canvas.
    const QColor blue(0, 0, 255);
    // QIcon does not enlarge a pixmap beyond the size it holds, so filling 64 pixels from 16 takes
    // explicit scaling in the drawing code.
    const QImage image = draw_badge_image(solid_icon(blue, 16), 3);
    QCOMPARE(image.size(), QSize(64, 64));
    // The points cover the canvas corners away from the badge and its surroundings. (36, 0) lies
    // in the badge's square but outside its circle, so the base must show through there.
    for (const QPoint p : {QPoint(0, 0), QPoint(63, 63), QPoint(0, 63), QPoint(30, 40), QPoint(36, 0), QPoint(63, 30)})
        QCOMPARE(image.pixelColor(p), blue);
    QCOMPARE(image.pixelColor(50, 2), BADGE_RED);
}

void TestTrayIconImage::no_unread_shows_the_base_icon()
{
    const QIcon base = solid_icon(Qt::blue, 32);
    // Copies of a QIcon share their cache key, so equal keys mean the base itself came back and
    // not a redrawn picture.
    QCOMPARE(make_tray_icon(base, 0).cacheKey(), base.cacheKey());
    QVERIFY(make_tray_icon(QIcon(), 0).isNull());

    // A null base stays null with nothing unread, but any unread count still has to produce an
    // icon with the badge alone.
    const QIcon badged = make_tray_icon(QIcon(), 4);
    QVERIFY(!badged.isNull());
    // The explicit ratio of 1.0 keeps one picture pixel per unit, whatever the scale of the
    // display, so (50, 2) is the same spot as on the canvas.
    QCOMPARE(badged.pixmap(QSize(64, 64), 1.0).toImage().pixelColor(50, 2), BADGE_RED);
}

void TestTrayIconImage::icon_file_lookup_data()
{
    QTest::addColumn<bool>("has_ico");
    QTest::addColumn<bool>("has_png");
    QTest::addColumn<QColor>("expected"); // invalid: the icon compiled into the program

    QTest::newRow("both: ico wins") << true << true << QColor(Qt::red);
    QTest::newRow("only ico") << true << false << QColor(Qt::red);
    QTest::newRow("only png") << false << true << QColor(Qt::green);
    QTest::newRow("neither") << false << false << QColor();
}

void TestTrayIconImage::icon_file_lookup()
{
#if VELTRINO_PACKAGED
    QSKIP("a packaged build reads its installed data files, not the working directory");
#endif
    QFETCH(bool, has_ico);
    QFETCH(bool, has_png);
    QFETCH(QColor, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (has_ico)
        QVERIFY(solid_image(Qt::red).save(dir.filePath("icon.ico"), "ICO"));
    if (has_png)
        QVERIFY(solid_image(Qt::green).save(dir.filePath("icon.png"), "PNG"));
    // From here on the lookup sees only the files saved above, since the temporary folder holds
    // nothing else.
    QVERIFY(QDir::setCurrent(dir.path()));

    const QIcon icon = load_tray_base_icon();
    if (!expected.isValid()) {
        // Started where no icon file lies, the tray still shows the program's icon.
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(QSize(64, 64), 1.0).toImage(), compiled_tray_icon().pixmap(QSize(64, 64), 1.0).toImage());
        QCOMPARE(draw_badge_image(icon, 2), draw_badge_image(compiled_tray_icon(), 2));
        return;
    }
    QCOMPARE(icon.pixmap(QSize(32, 32), 1.0).toImage().pixelColor(16, 16), expected);
    // The lower left is far from the badge, so the base colour must still be there after drawing.
    QCOMPARE(draw_badge_image(icon, 2).pixelColor(5, 60), expected);
}

// Walks through no file, PNG only, both, PNG only and no file again within one process. A result
// remembered from an earlier call would fail the next step, whether a file was added or removed.
void TestTrayIconImage::icon_file_lookup_is_repeated_on_every_call()
{
#if VELTRINO_PACKAGED
    QSKIP("a packaged build reads its installed data files, not the working directory");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    const QImage compiled = compiled_tray_icon().pixmap(QSize(32, 32), 1.0).toImage();
    QCOMPARE(load_tray_base_icon().pixmap(QSize(32, 32), 1.0).toImage(), compiled);

    QVERIFY(solid_image(Qt::green).save(dir.filePath("icon.png"), "PNG"));
    QCOMPARE(load_tray_base_icon().pixmap(QSize(32, 32), 1.0).toImage().pixelColor(16, 16), QColor(Qt::green));

    QVERIFY(solid_image(Qt::red).save(dir.filePath("icon.ico"), "ICO"));
    QCOMPARE(load_tray_base_icon().pixmap(QSize(32, 32), 1.0).toImage().pixelColor(16, 16), QColor(Qt::red));

    QVERIFY(QFile::remove(dir.filePath("icon.ico")));
    QCOMPARE(load_tray_base_icon().pixmap(QSize(32, 32), 1.0).toImage().pixelColor(16, 16), QColor(Qt::green));

    QVERIFY(QFile::remove(dir.filePath("icon.png")));
    QCOMPARE(load_tray_base_icon().pixmap(QSize(32, 32), 1.0).toImage(), compiled);
}

void TestTrayIconImage::shipped_icon_holds_every_size()
{
    // Also proves the ICO image plugin is present: without it the tray would stay empty.
    QImageReader reader(QStringLiteral(VELTRINO_TEST_DATA "/../../resources/icon.ico"));
    QList<int> sizes;
    // Reads before it jumps, so the first picture is included. The sizes are collected in file
    // order, which makes the comparison below depend on that order too.
    do {
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.width(), image.height());
        sizes << image.width();
    } while (reader.jumpToNextImage());
    QCOMPARE(sizes, (QList<int>{16, 32, 48, 256}));

    const QImage png(QStringLiteral(VELTRINO_TEST_DATA "/../../resources/icon.png"));
    QCOMPARE(png.size(), QSize(256, 256));
    // The compiled-in fallback is the same picture. A pixmap holds it premultiplied, and the way
    // back rounds translucent pixels as the CPU's vector path does (off by one on some CPUs), so
    // both are compared premultiplied.
    const QImage compiled = compiled_tray_icon().pixmap(QSize(256, 256), 1.0).toImage();
    QCOMPARE(compiled.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             png.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// The rows give the order of the choice: a development build uses the working directory even where
// a share folder exists, a packaged Windows build uses the program's folder even so, and otherwise
// the share folder wins over the installed data directory if it is there.
void TestTrayIconImage::resource_directory_choice_data()
{
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<bool>("relative_share_exists");
    QTest::addColumn<QString>("expected"); // relative to the temporary root

    QTest::newRow("development") << false << false << true << "work";
    QTest::newRow("development on windows") << false << true << false << "work";
    QTest::newRow("packaged windows: next to the exe") << true << true << true << "prefix/bin";
    QTest::newRow("packaged: share beside bin") << true << false << true << "prefix/share/veltrino";
    QTest::newRow("packaged: installed data dir") << true << false << false << "data";
}

void TestTrayIconImage::resource_directory_choice()
{
    QFETCH(bool, packaged);
    QFETCH(bool, windows);
    QFETCH(bool, relative_share_exists);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The "data" and "work" folders are never created, yet rows expect them back, so they must be
    // returned without a check that they exist.
    QVERIFY(QDir().mkpath(root.filePath("prefix/bin")));
    if (relative_share_exists)
        QVERIFY(QDir().mkpath(root.filePath("prefix/share/veltrino")));
    const QString chosen = resource_directory(
        packaged, windows, root.filePath("prefix/bin"), root.filePath("data"), root.filePath("work"));
    QCOMPARE(chosen, root.filePath(expected));
}

void TestTrayIconImage::development_resource_path_is_the_working_directory()
{
#if VELTRINO_PACKAGED
    QSKIP("a packaged build reads its installed data files, not the working directory");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString path = get_resource_path("icon.ico");
    QVERIFY(QDir::isAbsolutePath(path));
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link and then has two spellings. No icon.ico is created here, and canonicalFilePath() is
    // empty for a missing file, so the folder and the file name are checked separately.
    QCOMPARE(QFileInfo(QFileInfo(path).path()).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("icon.ico"));
}

// Needs the full application object, since QPixmap cannot be used without a GUI application.
QTEST_MAIN(TestTrayIconImage)
#include "tst_tray_icon_image.moc"
