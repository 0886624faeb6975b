#include "app/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <windows.h>

namespace {

const wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t VALUE_NAME[] = L"Veltrino";

const QString NO_VALUE = QStringLiteral("(no REG_SZ value)");

// The value "Veltrino" under the current user's Run key, or NO_VALUE when it is missing or is
// not a REG_SZ string.
QString run_value()
{
    wchar_t data[4096];
    DWORD bytes = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, data, &bytes)
        != ERROR_SUCCESS)
        return NO_VALUE;
    return QString::fromWCharArray(data);
}

QString quoted_program_path()
{
    return QLatin1Char('"') + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + QLatin1Char('"');
}

bool set_run_value(const QString& text)
{
    const std::wstring data = text.toStdWString();
    return RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, REG_SZ, data.c_str(),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

void delete_run_value()
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME);
}

// Puts back whatever the user's Run key held, so a test run on a real machine leaves it alone.
class RunValueGuard
{
public:
    RunValueGuard()
        : saved_(run_value())
    {
    }
    ~RunValueGuard()
    {
        if (saved_ != NO_VALUE)
            set_run_value(saved_);
        else
            delete_run_value();
    }
    RunValueGuard(const RunValueGuard&) = delete;
    RunValueGuard& operator=(const RunValueGuard&) = delete;

private:
    QString saved_;
};

} // namespace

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
    QCOMPARE(run_value(), NO_VALUE);
#endif

    update_autostart_registry(false);
    QCOMPARE(run_value(), NO_VALUE);
    // Removing a value that is not there is no error and changes nothing.
    update_autostart_registry(false);
    QCOMPARE(run_value(), NO_VALUE);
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
