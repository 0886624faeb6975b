#pragma once

#include "settings/records.h"

#include <QString>

// Path of the settings file: "Veltrino/clock_settings.json" under %APPDATA% when that is set
// and not empty, else ".Veltrino/clock_settings.json" under the home folder. Creates the
// folder when it is missing.
QString get_settings_path();

// Reads the settings file at `path` into a complete record with a client id, bringing older
// files forward. A missing or unreadable file gives the defaults, which are written at once; an
// unreadable one is first renamed to "<name>.broken-YYYYMMDD-HHMMSS[-n]" so nothing is lost.
AppSettings load_settings(const QString& path);

// Writes the whole record to `path`, replacing the file in one step. Returns false, and leaves
// the previous file as it was, when the file cannot be written; the failure is printed as
// "Settings save error: {e}", and its reason is given in `error` when that is set.
bool save_settings(const AppSettings& settings, const QString& path, QString* error = nullptr);
