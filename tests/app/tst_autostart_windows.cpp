#include "app/autostart.h"
#include "support/run_key_value.h"

#include <QTest>

class TestAutostartWindows : public QObject
{
    Q_OBJECT

private slots:
    void enable_writes_quoted_path_and_disable_removes_it();
    void enable_replaces_an_old_path();
};

void TestAutostartWindows::enable_writes_quoted_path_and_disable_removes_it()
{
    RunValueGuard guard;
    delete_run_value();

    update_autostart_registry(true);
#if VELTRINO_PACKAGED
    QCOMPARE(run_value(), quoted_program_path());
    // Saving again leaves it the same.
    update_autostart_registry(true);
    QCOMPARE(run_value(), quoted_program_path());
#else
    // A development run never registers itself.
    QCOMPARE(run_value(), NO_RUN_VALUE);
#endif

    update_autostart_registry(false);
    QCOMPARE(run_value(), NO_RUN_VALUE);
    // Removing a value that is not there is no error and changes nothing.
    update_autostart_registry(false);
    QCOMPARE(run_value(), NO_RUN_VALUE);
}

void TestAutostartWindows::enable_replaces_an_old_path()
{
    RunValueGuard guard;
    const QString old_path = QStringLiteral("\"C:\\Old Place\\veltrino.exe\"");
    QVERIFY(set_run_value(old_path));

    update_autostart_registry(true);
#if VELTRINO_PACKAGED
    QCOMPARE(run_value(), quoted_program_path());
#else
    // A development run leaves a packaged install's value alone, either way.
    QCOMPARE(run_value(), old_path);
    update_autostart_registry(false);
    QCOMPARE(run_value(), old_path);
#endif
}

QTEST_GUILESS_MAIN(TestAutostartWindows)
#include "tst_autostart_windows.moc"
