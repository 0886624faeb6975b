/*
 * Picks the folder for data files: get_resource_path gathers the build's flags and paths, and
 * resource_directory decides from its arguments alone, looking at the disk only to test the
 * relative folder.
 */
#include "app/resource_path.h"

#include <QCoreApplication>
#include <QDir>

QString resource_directory(bool packaged,
                           bool windows,
                           const QString& exe_dir,
                           const QString& data_dir,
                           const QString& working_dir)
{
    if (!packaged)
        return working_dir;
    if (windows)
        return exe_dir;
    // An exe_dir of /opt/v/bin gives /opt/v/share/veltrino.
    const QString relative = QDir::cleanPath(exe_dir + QStringLiteral("/../share/veltrino"));
    // An empty exe_dir would turn the path into one at the file system's root, so it goes to
    // data_dir instead.
    if (!exe_dir.isEmpty() && QDir(relative).exists())
        return relative;
    return data_dir;
}

QString get_resource_path(const QString& name)
{
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    const bool packaged = VELTRINO_PACKAGED;
    // Only a packaged run needs the executable's location (and so an application object).
    const QString exe_dir = packaged ? QCoreApplication::applicationDirPath() : QString();
    const QString dir
        = resource_directory(packaged, windows, exe_dir, QStringLiteral(VELTRINO_DATA_DIR), QDir::currentPath());
    return QDir(dir).filePath(name);
}
