/*
 * Mounts a size-limited tmpfs on a temporary folder, inside a mount namespace that the process
 * enters once and stays in. The constructor ends either with mounted_ set or with the reason in
 * error_. fill_leaving() writes until the disk is full, gives room back and checks the result with
 * free_bytes().
 */
#include "support/small_tmpfs.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to be called before anything else can change it.
QString reason(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool write_proc_file(const char* path, const QByteArray& text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Enters a mount namespace of our own once per process; the reason when that is impossible.
QString enter_private_mount_namespace()
{
    // The static runs this once and keeps the outcome, so a failure is also reported to every
    // later caller.
    static const QString error = [] {
        if (::geteuid() != 0) {
            // Mapped to root in a user namespace of our own, which may mount a tmpfs.
            const uid_t uid = ::geteuid();
            // Both ids are read before unshare(), because until the maps are written the new
            // namespace shows the overflow id instead.
            const gid_t gid = ::getegid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return reason("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            // The kernel lets an unprivileged process write gid_map only after setgroups is
            // denied. "0 1000 1" maps one id, 1000 outside, to 0 inside.
            if (!write_proc_file("/proc/self/setgroups", "deny")
                || !write_proc_file("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
                || !write_proc_file("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                return QStringLiteral("could not map the user into the new user namespace");
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return reason("unshare(CLONE_NEWNS)");
        }
        // Mounts made from here on stay in this namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return reason("making / private");
        return QString();
    }();
    return error;
}

} // namespace

void SmallTmpfs::prepare()
{
    // The result can be dropped here, as the constructor gets the same one again.
    enter_private_mount_namespace();
}

SmallTmpfs::SmallTmpfs(qint64 size_bytes)
{
    if (!mount_point_.isValid()) {
        error_ = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    error_ = enter_private_mount_namespace();
    if (!error_.isEmpty())
        return;
    const QByteArray options = "size=" + QByteArray::number(size_bytes) + ",mode=0700";
    if (::mount("tmpfs",
                QFile::encodeName(mount_point_.path()).constData(),
                "tmpfs",
                MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        error_ = reason("mount -t tmpfs");
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs()
{
    // Runs before mount_point_ removes its folder, which would fail on a live mount. MNT_DETACH
    // lets it succeed even while files are open.
    if (mounted_)
        ::umount2(QFile::encodeName(mount_point_.path()).constData(), MNT_DETACH);
}

bool SmallTmpfs::is_mounted() const
{
    return mounted_;
}

QString SmallTmpfs::error() const
{
    return error_;
}

QString SmallTmpfs::path() const
{
    return mount_point_.path();
}

qint64 SmallTmpfs::free_bytes() const
{
    struct statvfs info = {};
    if (::statvfs(QFile::encodeName(path()).constData(), &info) != 0)
        return -1;
    // 4 available blocks of 4096 bytes give 16384.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

bool SmallTmpfs::fill_leaving(qint64 free_bytes)
{
    const QByteArray filler_path = QFile::encodeName(path() + QStringLiteral("/filler"));
    const int fd = ::open(filler_path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = reason("creating the filler file");
        return false;
    }
    const QByteArray page(4096, 'f');
    // Ends at the first write that stores nothing, normally because the disk is full.
    while (::write(fd, page.constData(), static_cast<size_t>(page.size())) > 0) {
    }
    // Giving back whole pages from the end leaves exactly that much room.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // A filler of 65536 bytes that must leave 8192 is cut to 57344.
    const bool shrunk = free_bytes <= 0 || ::ftruncate(fd, size - static_cast<off_t>(free_bytes)) == 0;
    ::close(fd);
    if (!shrunk) {
        error_ = reason("shrinking the filler file");
        return false;
    }
    // Measured again because tmpfs frees whole pages only; this-> is needed as the parameter hides
    // the method.
    if (this->free_bytes() != free_bytes) {
        error_ = QStringLiteral("%1 bytes free instead of %2").arg(this->free_bytes()).arg(free_bytes);
        return false;
    }
    return true;
}
