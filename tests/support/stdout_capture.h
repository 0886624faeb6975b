#pragma once

#include <QByteArray>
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

    int saved_fd_ = -1;
    int capture_fd_ = -1;
    long long read_offset_ = 0;
};
