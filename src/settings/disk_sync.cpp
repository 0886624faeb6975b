#include "settings/disk_sync.h"

#ifdef Q_OS_WIN

#include <io.h>
#include <windows.h>

// Qt's handle() of a file it opened by name is a C runtime descriptor over the Windows handle.
QString sync_file_to_disk(int handle)
{
    if (handle < 0)
        return QStringLiteral("file is not open");
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(handle));
    if (file == INVALID_HANDLE_VALUE)
        return QStringLiteral("file is not open");
    return ::FlushFileBuffers(file) ? QString() : qt_error_string(static_cast<int>(::GetLastError()));
}

// NTFS journals the rename itself; Windows has no folder handle to sync.
QString sync_folder_to_disk(const QString&)
{
    return {};
}

#else

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

QString system_reason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

QString sync_descriptor(int fd)
{
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? QString() : system_reason(errno);
}

} // namespace

QString sync_file_to_disk(int handle)
{
    if (handle < 0)
        return QStringLiteral("file is not open");
    return sync_descriptor(handle);
}

QString sync_folder_to_disk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return system_reason(errno);
    const QString error = sync_descriptor(fd);
    ::close(fd);
    return error;
}

#endif
