#include "app/clock_manager.h"
#include "overlay/clock_window.h"
#include "settings/settings_store.h"
#include "support/temp_settings_dir.h"
#include "support/x11_desktop.h"
#include "support/x11_properties.h"
#include "ui/settings_dialog.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace {

// Whether the window manager stacks the dialog above every panel (_NET_CLIENT_LIST_STACKING
// lists the managed windows bottom to top).
bool dialog_above_panels(const ClockManager& manager)
{
    const QList<quint64> stacking = x11_windows(0, "_NET_CLIENT_LIST_STACKING");
    // The native window's id: the xcb platform re-creates it when the stay-on-top hint changes,
    // and QWidget::winId() keeps the first one.
    const qsizetype dialog = stacking.indexOf(manager.open_settings_dialog()->windowHandle()->winId());
    if (dialog < 0 || manager.overlay_windows().isEmpty())
        return false;
    for (const ClockWindow* panel : manager.overlay_windows()) {
        const qsizetype at = stacking.indexOf(panel->windowHandle()->winId());
        if (at < 0 || at > dialog)
            return false;
    }
    return true;
}

} // namespace

class TestDialogAbovePanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialog_stays_above_the_panels_data();
    void dialog_stays_above_the_panels();

private:
    X11Desktop desktop;
};

void TestDialogAbovePanels::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(desktop.start_window_manager());
}

void TestDialogAbovePanels::dialog_stays_above_the_panels_data()
{
    // What the dialog previews after it opened; the panels are mapped anew by each.
    QTest::addColumn<QString>("edit");
    QTest::newRow("nothing") << "";
    QTest::newRow("another display choice") << "monitor";
    QTest::newRow("stay on top off and on again") << "stay_on_top";
}

void TestDialogAbovePanels::dialog_stays_above_the_panels()
{
    QFETCH(QString, edit);
    TempSettingsDir dir;
    // A top-left panel, where the dialog opens over it.
    dir.write_settings("{\r\n    \"monitors\": {\"0\": {\"position\": \"top-left\"}}\r\n}\r\n");
    ClockManager manager(get_settings_path());
    QVERIFY(QTest::qWaitForWindowExposed(manager.overlay_windows().first()));
    manager.open_settings(0);
    SettingsDialog* dialog = manager.open_settings_dialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTRY_VERIFY(dialog_above_panels(manager));

    AppSettings edited = manager.live_settings();
    if (edit == QLatin1String("monitor")) {
        edited["monitor"] = "all";
        manager.apply_preview(edited);
    } else if (edit == QLatin1String("stay_on_top")) {
        edited["stay_on_top"] = false;
        manager.apply_preview(edited);
        QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        edited["stay_on_top"] = true;
        manager.apply_preview(edited);
    }
    QVERIFY(QTest::qWaitForWindowExposed(manager.overlay_windows().first()));
    QCOMPARE(manager.open_settings_dialog(), dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTRY_VERIFY(dialog_above_panels(manager));
    dialog->reject();
}

QTEST_MAIN(TestDialogAbovePanels)
#include "tst_dialog_above_panels.moc"
