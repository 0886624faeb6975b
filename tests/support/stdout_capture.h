#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Sends file descriptor 1 into a temporary file for the life of the object, so a test can read
// the diagnostic lines written meanwhile, from any thread. Whatever was captured and not taken
// (a failure message of the test itself, say) is passed on to the real output at the end.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    bool is_active() const; // false when the redirection could not be set up

    // Everything written since the last take.
    QByteArray take();
    // The same split into lines, without the line ends.
    QStringList take_lines();

private:
    QByteArray read_new();
    void release();

    int saved_fd_ = -1; // the real stdout while captured; -1 when not active
    int capture_fd_ = -1; // the file, written through fd 1
    int read_fd_ = -1; // the same file, read from its own offset
    QString path_; // the file's name while it must still be removed
};
