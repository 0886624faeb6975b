#include "app/single_instance.h"

#ifdef Q_OS_WIN

SingleInstanceLock::SingleInstanceLock(const QString&)
    : segment_(QStringLiteral("Veltrino_Lock"))
{
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::acquire()
{
    // Created by this object already: a second create() would report it as someone else's.
    if (segment_.isAttached())
        return true;
    return segment_.create(1);
}

#else

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock(const QString& settings_path)
    : lock_path_(settings_path + QStringLiteral(".lock"))
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing drops the lock. The file stays: removing it would let a third copy lock a new
    // file while a second still waits on the old one.
    if (fd_ >= 0)
        ::close(fd_);
}

bool SingleInstanceLock::acquire()
{
    if (fd_ >= 0)
        return true;
    const QByteArray path = QFile::encodeName(lock_path_);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // an existing file in a read-only folder
    if (fd < 0)
        return true;
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        // A file system without locks cannot tell; running beats not starting at all.
        return !held;
    }
    fd_ = fd;
    return true;
}

#endif
