/*
 * Checks that Save in the real settings dialog carries the autostart box through to the Run value.
 * The helper opens the dialog through the clock manager, and the test calls it twice on one
 * manager, first on, then off, reading the value after each Save.
 */
#include "app/clock_manager.h"
#include "settings/settings_store.h"
#include "support/dialog_parts.h"
#include "support/run_key_value.h"
#include "support/temp_settings_dir.h"
#include "ui/general_tab.h"
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

// Opens the dialog, sets the autostart box as a user would and presses Save.
void save_with_autostart(ClockManager& manager, bool enable)
{
    manager.open_settings(0);
    SettingsDialog* dialog = manager.open_settings_dialog();
    QVERIFY(dialog);
    QCheckBox* check = dialog->general_tab()->autostart_check;
    QCOMPARE(check->text(), QStringLiteral("PC起動時に自動で起動する"));
    // A click toggles the box, so it is clicked only when it differs from the wanted state.
    if (check->isChecked() != enable)
        check->click();
    QCOMPARE(check->isChecked(), enable);
    save_button(*dialog)->click();
    // A saved dialog is closed and no longer reported, so the next call starts with a new one.
    QCOMPARE(manager.open_settings_dialog(), nullptr);
}

} // namespace

class TestAutostartOnSaveWindows : public QObject
{
    Q_OBJECT

private slots:
    void save_writes_and_removes_the_run_value();
};

void TestAutostartOnSaveWindows::save_writes_and_removes_the_run_value()
{
    RunValueGuard guard;
    // Starting without a value means that what the first Save leaves cannot stem from an installed
    // program.
    delete_run_value();
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());

    save_with_autostart(manager, true);
#if VELTRINO_PACKAGED
    QCOMPARE(run_value(), quoted_program_path());
#else
    // A development build never registers itself.
    QCOMPARE(run_value(), NO_RUN_VALUE);
#endif

    save_with_autostart(manager, false);
    QCOMPARE(run_value(), NO_RUN_VALUE);
}

QTEST_MAIN(TestAutostartOnSaveWindows)
#include "tst_autostart_on_save_windows.moc"
