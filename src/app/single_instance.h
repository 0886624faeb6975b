#pragma once

#include <QSharedMemory>
#include <QString>

// The one-instance lock: a 1-byte shared-memory segment held for the life of the process.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString& name);
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another instance holds the lock, or the segment cannot be made at all.
    bool acquire();

private:
    QSharedMemory segment_;
};

// The lock's name for this user: "Veltrino_Lock" on Windows, where a named segment is per
// session already; on Unix, where segments are machine-wide, the user id is appended.
QString instance_lock_name();
