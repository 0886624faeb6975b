#include "settings/records.h"
#include "support/fake_settings_host.h"
#include "ui/settings_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// The dialog on a real X server at 150 % (a 1920 x 1080 screen is 1280 x 720 of the toolkit's
// pixels, too low for the dialog's whole size): inside the screen, its buttons in view.
class TestDialogOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void fits_at_150_percent();
};

void TestDialogOnScreen::fits_at_150_percent()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->devicePixelRatio(), 1.5);
    const QRect available = screen->availableGeometry();

    FakeSettingsHost host;
    SettingsDialog dialog(host, DEFAULT_SETTINGS);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTRY_VERIFY2(available.contains(dialog.frameGeometry()),
                 qPrintable(QDebug::toString(dialog.frameGeometry()) + " in " + QDebug::toString(available)));
    for (const char* name : {"save_button", "reset_button"}) {
        const auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QVERIFY2(available.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())), name);
    }
}

int main(int argc, char** argv)
{
    // Before the application exists: Qt reads the scale once.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    TestDialogOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialog_on_screen_x11.moc"
