/*
 * Tests tray menu requests against a ClockManager that lives in the test process, using real X
 * clicks. A trayer process started once for the run hosts the icon, and has to be up before the
 * icon can get a place on screen. Click points come from Qt's own geometry and go out through
 * xdotool; the test then waits for the effect, because the clicks return as events to this same
 * process.
 */
#include "app/clock_manager.h"
#include "settings/settings_store.h"
#include "support/temp_settings_dir.h"
#include "ui/settings_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

namespace {

// Clicks through the X server itself, as a user's mouse would.
bool click_at(QPoint global, int button)
{
    // Blocks until xdotool exits, so true means the click was sent, not that it was handled;
    // callers wait for the result themselves.
    return QProcess::execute("xdotool",
                             {"mousemove",
                              QString::number(global.x()),
                              QString::number(global.y()),
                              "click",
                              QString::number(button)})
           == 0;
}

// Right-clicks the tray icon and reports whether its menu came up.
bool open_tray_menu(ClockManager& manager)
{
    const QRect icon = manager.tray()->geometry();
    if (!icon.isValid() || !click_at(icon.center(), 3))
        return false;
    // The wait runs the event loop, without which the click would not be delivered here.
    return QTest::qWaitFor([&] { return manager.tray()->contextMenu()->isVisible(); }, 2000);
}

// Needs the menu open. The entry is a zero-based index into the menu's actions, so a new action
// placed ahead shifts it.
bool choose_entry(ClockManager& manager, int entry)
{
    QMenu* menu = manager.tray()->contextMenu();
    const QRect item = menu->actionGeometry(menu->actions().at(entry));
    return click_at(menu->mapToGlobal(item.center()), 1);
}

} // namespace

class TestSettingsFromTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void second_request_reaches_the_open_dialog();

private:
    QProcess tray_host;
};

void TestSettingsFromTray::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    tray_host.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32"});
    QVERIFY2(tray_host.waitForStarted(5000), "trayer did not start");
    // A started process is not yet a tray; this waits until it offers one.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 5000);
}

void TestSettingsFromTray::cleanupTestCase()
{
    tray_host.kill();
    tray_host.waitForFinished(2000);
}

void TestSettingsFromTray::second_request_reaches_the_open_dialog()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    QTRY_VERIFY_WITH_TIMEOUT(manager.tray()->geometry().isValid(), 5000);
    QTest::qWait(300);

    QVERIFY(open_tray_menu(manager));
    QVERIFY(choose_entry(manager, 0));
    QTRY_VERIFY_WITH_TIMEOUT(manager.open_settings_dialog() && manager.open_settings_dialog()->isVisible(), 3000);
    SettingsDialog* dialog = manager.open_settings_dialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->current_tab(), 0);

    // With the dialog open, the tray still answers: the second entry switches its tab.
    QVERIFY2(open_tray_menu(manager), "the tray menu did not open while the dialog was shown");
    QVERIFY(choose_entry(manager, 1));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->current_tab(), 1, 3000);
    // The same pointer shows that the request reused the dialog instead of opening another.
    QCOMPARE(manager.open_settings_dialog(), dialog);

    // What the dialog avoids: an application-modal window, as QDialog::exec() shows, keeps
    // the tray's clicks from the program.
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    QVERIFY(!open_tray_menu(manager));
    modal.hide();

    dialog->reject();
    // Compared without waiting, so the manager has to let go of the dialog within reject() itself.
    QCOMPARE(manager.open_settings_dialog(), nullptr);
}

QTEST_MAIN(TestSettingsFromTray)
#include "tst_settings_from_tray.moc"
