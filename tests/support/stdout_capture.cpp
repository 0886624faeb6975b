#include "support/stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The C runtime's descriptor calls; Windows spells them with an underscore.
#ifdef Q_OS_WIN
int open_fd(const QString& path, int flags)
{
    // The wide form, so a user name outside the ANSI code page works too.
    return ::_wopen(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                    flags | _O_BINARY | _O_NOINHERIT);
}
int dup_fd(int fd)
{
    return ::_dup(fd);
}
int dup2_fd(int from, int to)
{
    return ::_dup2(from, to);
}
long long read_fd(int fd, char* buffer, unsigned size)
{
    // The C runtime marks a descriptor that met the end of the file and reads nothing more from
    // it until a seek, though stdout has written on since.
    ::_lseeki64(fd, 0, SEEK_CUR);
    return ::_read(fd, buffer, size);
}
void close_fd(int fd)
{
    ::_close(fd);
}
#else
int open_fd(const QString& path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
}
int dup_fd(int fd)
{
    return ::dup(fd);
}
int dup2_fd(int from, int to)
{
    return ::dup2(from, to);
}
long long read_fd(int fd, char* buffer, unsigned size)
{
    return ::read(fd, buffer, size);
}
void close_fd(int fd)
{
    ::close(fd);
}
#endif

constexpr int STDOUT_FD = 1;

} // namespace

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/veltrino_stdout_XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return;
    path_ = file.fileName();
    file.close();
    // Two descriptors of their own, so reading never moves the offset that stdout writes at.
    capture_fd_ = open_fd(path_, O_WRONLY);
    read_fd_ = open_fd(path_, O_RDONLY);
#ifndef Q_OS_WIN
    // Unix frees the file with its last descriptor; Windows cannot remove an open file.
    QFile::remove(path_);
    path_.clear();
#endif
    saved_fd_ = capture_fd_ < 0 || read_fd_ < 0 ? -1 : dup_fd(STDOUT_FD);
    if (saved_fd_ < 0 || dup2_fd(capture_fd_, STDOUT_FD) < 0)
        release();
}

StdoutCapture::~StdoutCapture()
{
    if (!is_active()) {
        release();
        return;
    }
    const QByteArray rest = read_new();
    dup2_fd(saved_fd_, STDOUT_FD);
    release();
    if (!rest.isEmpty()) {
        std::fwrite(rest.constData(), 1, static_cast<size_t>(rest.size()), stdout);
        std::fflush(stdout);
    }
}

void StdoutCapture::release()
{
    for (int* fd : {&saved_fd_, &capture_fd_, &read_fd_}) {
        if (*fd >= 0)
            close_fd(*fd);
        *fd = -1;
    }
    if (!path_.isEmpty())
        QFile::remove(path_);
    path_.clear();
}

bool StdoutCapture::is_active() const
{
    return saved_fd_ >= 0;
}

QByteArray StdoutCapture::take()
{
    return read_new();
}

QStringList StdoutCapture::take_lines()
{
    QStringList lines = QString::fromUtf8(take()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray StdoutCapture::read_new()
{
    if (!is_active())
        return {};
    std::fflush(stdout);
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const long long n = read_fd(read_fd_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<qsizetype>(n));
    }
    return bytes;
}
