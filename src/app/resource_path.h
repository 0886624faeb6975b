#pragma once

#include <QString>

// The directory the data files (icon.ico, icon.png) are read from. Packaged on Windows: the
// executable's directory. Packaged elsewhere: <exe dir>/../share/veltrino when that directory
// exists, so a relocated install still finds its files, else the install's data directory.
// A development run: the working directory, which must be absolute.
QString resource_directory(bool packaged,
                           bool windows,
                           const QString& exe_dir,
                           const QString& data_dir,
                           const QString& working_dir);

// The resource directory joined with name; the file need not exist.
QString get_resource_path(const QString& name);
