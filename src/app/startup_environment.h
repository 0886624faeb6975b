#pragma once

#include <QByteArray>
#include <QList>

// Qt reads a few choices from the environment while the application object starts. This sets
// such a value for this process only: forget() removes it once Qt has read it, so programs
// started from here (a browser opened for a link) get the environment the user gave us.
class StartupEnvironment
{
public:
    // Sets `name` to `value` unless the user set `name` (even to nothing) or `value` is empty.
    void prefer(const char* name, const QByteArray& value);
    // Removes what prefer() set; call once the application object exists.
    void forget();

private:
    QList<QByteArray> set_names;
};
