/*
 * Checks that monitor_work_areas returns what docks leave of each monitor, in the order the
 * monitors were given. work_areas_data supplies rows of monitors, announced space and expected
 * rectangles, and work_areas runs once per row and compares the whole list. Strut depths count
 * from the edges of the root window, not from those of a monitor.
 */
#include "overlay/dock_struts.h"

#include <QTest>

Q_DECLARE_METATYPE(DockSpace)

namespace {

// A 2560×1440 monitor beside a 1024×768 one, both at the top of a 3584×1440 root window.
const QSize ROOT(3584, 1440);
// BIG covers columns 0 to 2559 and SMALL 2560 to 3583. The stretches below end on such last
// columns, inclusive, so a dock of one monitor does not reach into the other.
const QRect BIG(0, 0, 2560, 1440);
const QRect SMALL(2560, 0, 1024, 768);

DockStrut bottom_strut(int depth, int first_x, int last_x)
{
    DockStrut strut;
    strut.bottom = depth;
    strut.bottom_start_x = first_x;
    strut.bottom_end_x = last_x;
    return strut;
}

} // namespace

class TestDockStruts : public QObject
{
    Q_OBJECT

private slots:
    void work_areas_data();
    void work_areas();
};

void TestDockStruts::work_areas_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<DockSpace>("space");
    QTest::addColumn<QList<QRect>>("expected");

    // The height of 738 is the short monitor's 768 less a 30 pixel dock. Applied to BIG it would
    // take 702 rows away, so the two-monitor rows that carry it expect it to have no effect.
    const QRect desktop(0, 0, 3584, 738);
    QTest::newRow("one monitor, nothing announced")
        << QList<QRect>{BIG} << DockSpace{QSize(2560, 1440), {}, std::nullopt} << QList<QRect>{BIG};
    QTest::newRow("one monitor, only the desktop's work area")
        << QList<QRect>{BIG} << DockSpace{QSize(2560, 1440), {}, QRect(0, 0, 2560, 1400)}
        << QList<QRect>{QRect(0, 0, 2560, 1400)};
    // This area does not overlap the monitor at all; the monitor must come back whole, not as an
    // empty rectangle.
    QTest::newRow("one monitor, a desktop work area off the monitor")
        << QList<QRect>{BIG} << DockSpace{QSize(2560, 1440), {}, QRect(3000, 0, 100, 100)} << QList<QRect>{BIG};
    QTest::newRow("two monitors, only the desktop's work area")
        << QList<QRect>{BIG, SMALL} << DockSpace{ROOT, {}, desktop} << QList<QRect>{BIG, SMALL};
    // A dock at the bottom of the short monitor counts from the root's bottom edge, 672 pixels
    // below that monitor.
    QTest::newRow("a bottom dock on each monitor")
        << QList<QRect>{BIG, SMALL}
        << DockSpace{ROOT, {bottom_strut(30, 0, 2559), bottom_strut(702, 2560, 3583)}, desktop}
        << QList<QRect>{QRect(0, 0, 2560, 1410), QRect(2560, 0, 1024, 738)};
    DockStrut top_of_small;
    top_of_small.top = 24;
    top_of_small.top_start_x = 2560;
    top_of_small.top_end_x = 3583;
    QTest::newRow("a top dock on the second monitor only")
        << QList<QRect>{BIG, SMALL} << DockSpace{ROOT, {top_of_small}, std::nullopt}
        << QList<QRect>{BIG, QRect(2560, 24, 1024, 744)};
    // Without stretches the strip runs along the root's whole bottom edge, below the short monitor.
    QTest::newRow("a strut without stretches")
        << QList<QRect>{BIG, SMALL} << DockSpace{ROOT, {whole_edge_strut(0, 0, 0, 40, ROOT)}, std::nullopt}
        << QList<QRect>{QRect(0, 0, 2560, 1400), SMALL};
    // The depth of 2600 spans all of BIG's width and 40 columns of SMALL (2600 - 2560), which
    // leaves SMALL 984 wide. BIG must stay uncut.
    DockStrut left_of_small;
    left_of_small.left = 2600;
    left_of_small.left_start_y = 0;
    left_of_small.left_end_y = 767;
    QTest::newRow("a left dock on the second monitor spares the first")
        << QList<QRect>{BIG, SMALL} << DockSpace{ROOT, {left_of_small}, std::nullopt}
        << QList<QRect>{BIG, QRect(2600, 0, 984, 768)};
    DockStrut right_and_bottom = bottom_strut(20, 0, 3583);
    right_and_bottom.right = 50;
    right_and_bottom.right_start_y = 0;
    right_and_bottom.right_end_y = 1439;
    QTest::newRow("two edges of one dock")
        << QList<QRect>{QRect(0, 0, 3584, 1440)} << DockSpace{ROOT, {right_and_bottom}, std::nullopt}
        << QList<QRect>{QRect(0, 0, 3534, 1420)};
    QTest::newRow("a strip deeper than the monitor is ignored")
        << QList<QRect>{BIG, SMALL} << DockSpace{ROOT, {bottom_strut(1440, 0, 2559)}, std::nullopt}
        << QList<QRect>{BIG, SMALL};
    // The monitor ends at 312 + 768 = 1080, the root's bottom edge, so it loses the full 30
    // pixels.
    QTest::newRow("a monitor that does not start at the root's corner")
        << QList<QRect>{QRect(1920, 312, 1280, 768)}
        << DockSpace{QSize(3200, 1080), {bottom_strut(30, 1920, 3199)}, std::nullopt}
        << QList<QRect>{QRect(1920, 312, 1280, 738)};
}

void TestDockStruts::work_areas()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(DockSpace, space);
    QFETCH(QList<QRect>, expected);
    QCOMPARE(monitor_work_areas(monitors, space), expected);
}

QTEST_APPLESS_MAIN(TestDockStruts)
#include "tst_dock_struts.moc"
