/*
 * Checks that a dialog with a client area of 530 x 750 is centred in a screen's available area
 * with its window frame, and shrunk where the two do not fit.
 */
#include "ui/dialog_fit.h"

#include <QTest>

class TestDialogFit : public QObject
{
    Q_OBJECT

private slots:
    void fitted_data();
    void fitted();
};

void TestDialogFit::fitted_data()
{
    // Available areas are in the toolkit's device-independent pixels: a 1920 x 1080 screen at
    // 150 % is 1280 x 720 of them, less its taskbar.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // With the frame the window is 540 x 790. It starts at (1920 - 540) / 2 = 690 and (1040 - 790)
    // / 2 = 125, and the client area lies 5 and 30 further in, at 695, 155.
    QTest::newRow("1920x1080 at 100 %: the whole size, centred")
        << QRect(0, 0, 1920, 1040) << QRect(695, 155, 530, 750);
    // The height is 680 less the frame's 30 and 10, which leaves 640.
    QTest::newRow("1920x1080 at 150 %, taskbar at the bottom: as high as fits")
        << QRect(0, 0, 1280, 680) << QRect(375, 30, 530, 640);
    QTest::newRow("2560x1440 at 200 %") << QRect(0, 0, 1280, 690) << QRect(375, 30, 530, 650);
    QTest::newRow("1280x720 at 125 %: narrower and lower") << QRect(0, 0, 1024, 546) << QRect(247, 30, 530, 506);
    QTest::newRow("second screen to the right, taskbar on top")
        << QRect(1920, 40, 1280, 680) << QRect(2295, 70, 530, 640);
    QTest::newRow("a screen narrower than the dialog") << QRect(0, 0, 500, 900) << QRect(5, 85, 490, 750);
}

void TestDialogFit::fitted()
{
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QMargins frame(5, 30, 5, 10);
    const QRect client = fitted_dialog_geometry(QSize(530, 750), frame, available);
    QCOMPARE(client, expected);
    QVERIFY(available.contains(client.marginsAdded(frame)));
}

QTEST_APPLESS_MAIN(TestDialogFit)
#include "tst_dialog_fit.moc"
