#pragma once

#include "settings/records.h"

#include <QString>

#include <optional>

// Path of the settings file: "Veltrino/clock_settings.json" under %APPDATA% when that is set
// and not empty, else ".Veltrino/clock_settings.json" under the home folder. Creates the
// folder when it is missing, on Unix open to its owner only.
QString get_settings_path();

// Reads the settings file at `path` into a complete record with a client id, bringing older
// files forward. A missing or unreadable file (also one that is no regular file or is larger
// than MAX_SETTINGS_FILE_BYTES) gives the defaults, which are written at once; an unreadable
// one is first renamed to "<name>.broken-YYYYMMDD-HHMMSS[-n]" so nothing is lost.
// Temporary files that a save killed half-way left beside the file are removed first.
AppSettings load_settings(const QString& path);

// What loading reads from the file at `path`, older files brought forward, but without any step
// that writes: nothing is created, moved aside or removed, and a missing or empty client id
// stays so. Nothing when the file is missing or unreadable. For readers that are not the
// program's one owner of the file.
std::optional<AppSettings> read_settings(const QString& path);

// Writes the whole record to `path`, replacing the file in one step once the new content is on
// the disk; on Unix the folder is synced after the rename too, and the file is open to its owner
// only. A record that the reader would refuse (too deep, laid out too large) is not written. Returns false when the new
// content is not known to be on the disk, prints "Settings save error: {path}: {reason}" with the
// system's reason, and gives the reason in `error` when that is set. Unless only that last folder
// sync failed, the previous file is then left byte for byte, on a full disk too.
bool save_settings(const AppSettings& settings, const QString& path, QString* error = nullptr);
