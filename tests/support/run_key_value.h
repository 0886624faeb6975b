#pragma once

#include <QString>

// The value "Veltrino" under the current user's Run key, read and written directly, for the
// Windows tests of autostart registration.

// What run_value() returns when the value is missing or is not a REG_SZ string.
extern const QString NO_RUN_VALUE;

QString run_value();
bool set_run_value(const QString& text);
void delete_run_value();

// The running executable's path, quoted, as the Run key holds it.
QString quoted_program_path();

// Puts back whatever the user's Run key held, so a test run on a real machine leaves it alone.
class RunValueGuard
{
public:
    RunValueGuard();
    ~RunValueGuard();
    RunValueGuard(const RunValueGuard&) = delete;
    RunValueGuard& operator=(const RunValueGuard&) = delete;

private:
    QString saved_;
};
