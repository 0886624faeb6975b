#pragma once

#include <QString>

#ifdef Q_OS_WIN
#include <QSharedMemory>
#endif

// The one-instance lock, held for the life of the process. It keeps two copies of the program
// from writing one settings file. On Unix it is an flock on "<settings file>.lock" beside that
// file, which the kernel drops when the holder dies, so a crash leaves no stale lock and copies
// with other settings folders never meet. On Windows it is the named 1-byte segment
// "Veltrino_Lock", which is per session already.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString& settings_path);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another instance holds the lock. On Unix a lock file that cannot be opened (a
    // settings folder that cannot be made or written) or locked (a file system without locks)
    // does not stop the program: it starts unguarded rather than not at all.
    bool acquire();

private:
#ifdef Q_OS_WIN
    QSharedMemory segment_;
#else
    QString lock_path_;
    int fd_ = -1;
#endif
};
