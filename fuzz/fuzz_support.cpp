/*
 * Points standard output at /dev/null, turns a failed check into an abort, and makes a scratch
 * folder named by process id, so parallel runs stay apart.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void silence_diagnostics()
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

void fail_check(const char* what)
{
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

QString make_settings_folder()
{
    static QString folder;
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    folder = QStringLiteral("%1/veltrino-fuzz-%2").arg(base).arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    // The static folder is constructed before this registration, so the handler runs before its
    // destructor.
    std::atexit([] { QDir(folder).removeRecursively(); });
    return folder;
}
