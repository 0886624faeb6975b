#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh settings folder for one test: points APPDATA at a temporary directory for the life
// of the object, so the settings path resolves inside it.
class TempSettingsDir
{
public:
    TempSettingsDir();
    ~TempSettingsDir();
    TempSettingsDir(const TempSettingsDir&) = delete;
    TempSettingsDir& operator=(const TempSettingsDir&) = delete;

    QString root() const; // the directory APPDATA names
    QString settings_file() const; // <root>/Veltrino/clock_settings.json
    QByteArray read_settings() const;
    void write_settings(const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QByteArray previous_appdata_;
    bool had_appdata_;
};
