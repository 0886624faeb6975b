/*
 * Opens the real settings dialog on each simulated screen and checks that its frame and its two
 * main buttons lie within the available area. The rows refer to screens by name, so the platform
 * must already offer screens with exactly these names when the application starts.
 */
#include "settings/records.h"
#include "support/fake_settings_host.h"
#include "ui/settings_dialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// The dialog opened from the tray on screens of several sizes and scales (the screens file of
// this test): it stays inside the screen's available area with its buttons in view.
class TestDialogGeometry : public QObject
{
    Q_OBJECT

private slots:
    void on_screen_data();
    void on_screen();
};

void TestDialogGeometry::on_screen_data()
{
    QTest::addColumn<QString>("screen_name");
    // True where the full 530 x 750 fits; the other rows only require the window to stay inside.
    QTest::addColumn<bool>("whole_size");
    QTest::newRow("1920x1080 at 100 %: the whole size") << "1920x1080 at 100 %" << true;
    QTest::newRow("1920x1080 at 150 %: lower, buttons in view") << "1920x1080 at 150 %" << false;
    QTest::newRow("2560x1440 at 200 %: lower, buttons in view") << "2560x1440 at 200 %" << false;
    QTest::newRow("1280x720 at 125 %: lower, buttons in view") << "1280x720 at 125 %" << false;
    QTest::newRow("1280x720 at 100 %: lower, buttons in view") << "1280x720 at 100 %" << false;
}

void TestDialogGeometry::on_screen()
{
    QFETCH(QString, screen_name);
    QFETCH(bool, whole_size);
    QScreen* screen = nullptr;
    for (QScreen* each : QGuiApplication::screens()) {
        if (each->name() == screen_name)
            screen = each;
    }
    // An unknown name fails the row with that name instead of dereferencing null below.
    QVERIFY2(screen, qPrintable(screen_name));
    const QRect available = screen->availableGeometry();

    FakeSettingsHost host;
    SettingsDialog dialog(host, DEFAULT_SETTINGS);
    // Done before show(), so that the window appears at its fitted place.
    dialog.fit_to_screen(*screen);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // frameGeometry() includes the title bar and borders, which are reliable only once the window
    // is exposed.
    QVERIFY2(
        available.contains(dialog.frameGeometry()),
        qPrintable(
            QStringLiteral("%1 in %2").arg(QDebug::toString(dialog.frameGeometry()), QDebug::toString(available))));
    if (whole_size)
        QCOMPARE(dialog.size(), QSize(530, 750));
    for (const char* name : {"save_button", "reset_button"}) {
        const auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(button);
        // Converted to global coordinates, the same ones the available area uses. isVisible()
        // alone would also be true for a button beyond the screen's edge.
        const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(available.contains(shown), name);
        QVERIFY(button->isVisible());
    }
}

QTEST_MAIN(TestDialogGeometry)
#include "tst_dialog_geometry.moc"
