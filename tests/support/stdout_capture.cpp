#include "support/stdout_capture.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    char name[] = "/tmp/veltrino_stdout_XXXXXX";
    capture_fd_ = mkstemp(name);
    if (capture_fd_ < 0)
        return;
    unlink(name);
    saved_fd_ = dup(STDOUT_FILENO);
    if (saved_fd_ < 0 || dup2(capture_fd_, STDOUT_FILENO) < 0) {
        close(capture_fd_);
        capture_fd_ = -1;
    }
}

StdoutCapture::~StdoutCapture()
{
    if (capture_fd_ < 0)
        return;
    const QByteArray rest = read_new();
    dup2(saved_fd_, STDOUT_FILENO);
    close(saved_fd_);
    close(capture_fd_);
    if (!rest.isEmpty()) {
        std::fwrite(rest.constData(), 1, static_cast<size_t>(rest.size()), stdout);
        std::fflush(stdout);
    }
}

bool StdoutCapture::is_active() const
{
    return capture_fd_ >= 0;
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
    if (capture_fd_ < 0)
        return {};
    std::fflush(stdout);
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = pread(capture_fd_, chunk, sizeof chunk, static_cast<off_t>(read_offset_));
        if (n <= 0)
            break;
        bytes.append(chunk, n);
        read_offset_ += n;
    }
    return bytes;
}
