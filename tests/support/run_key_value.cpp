/*
 * Reads, writes and deletes one registry value, and restores it by scope: RunValueGuard reads it
 * when constructed and writes it back, or deletes it, when destroyed. NO_RUN_VALUE stands for
 * absence, which keeps a missing value apart from an empty string.
 */
#include "support/run_key_value.h"

#include <QCoreApplication>
#include <QDir>

#include <string>

#include <windows.h>

namespace {

const wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t VALUE_NAME[] = L"Veltrino";

} // namespace

const QString NO_RUN_VALUE = QStringLiteral("(no REG_SZ value)");

QString run_value()
{
    wchar_t data[4096];
    DWORD bytes = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, data, &bytes)
        != ERROR_SUCCESS)
        return NO_RUN_VALUE;
    // RegGetValueW ensures that a string it returns ends in a null, so no length is needed here.
    return QString::fromWCharArray(data);
}

bool set_run_value(const QString& text)
{
    // The size passed below is in bytes and includes the terminating null: "abc" takes (3 + 1) * 2
    // = 8.
    const std::wstring data = text.toStdWString();
    return RegSetKeyValueW(HKEY_CURRENT_USER,
                           RUN_KEY,
                           VALUE_NAME,
                           REG_SZ,
                           data.c_str(),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)))
           == ERROR_SUCCESS;
}

void delete_run_value()
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME);
}

QString quoted_program_path()
{
    return QLatin1Char('"') + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + QLatin1Char('"');
}

RunValueGuard::RunValueGuard()
    : saved_(run_value())
{
}

RunValueGuard::~RunValueGuard()
{
    if (saved_ != NO_RUN_VALUE)
        set_run_value(saved_);
    else
        delete_run_value();
}
