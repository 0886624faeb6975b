/*
 * Swaps APPDATA for a temporary directory and puts the former value back at the end, so the object
 * must exist before anything resolves the settings path.
 */
#include "support/temp_settings_dir.h"

#include "support/file_io.h"

#include <QDir>

TempSettingsDir::TempSettingsDir()
    : previous_appdata_(qgetenv("APPDATA"))
    , had_appdata_(qEnvironmentVariableIsSet("APPDATA"))
{
    qputenv("APPDATA", dir_.path().toLocal8Bit());
}

TempSettingsDir::~TempSettingsDir()
{
    // Tells an absent variable from an empty one, which qgetenv() alone cannot.
    if (had_appdata_)
        qputenv("APPDATA", previous_appdata_);
    else
        qunsetenv("APPDATA");
}

QString TempSettingsDir::root() const
{
    return dir_.path();
}

QString TempSettingsDir::settings_file() const
{
    return dir_.path() + QStringLiteral("/Veltrino/clock_settings.json");
}

QByteArray TempSettingsDir::read_settings() const
{
    return read_file(settings_file());
}

void TempSettingsDir::write_settings(const QByteArray& bytes) const
{
    QDir().mkpath(dir_.path() + QStringLiteral("/Veltrino"));
    write_file(settings_file(), bytes);
}
