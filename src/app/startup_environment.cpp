/*
 * Sets environment variables for Qt's start and records their names, so that forget() unsets those
 * and leaves the user's own alone.
 */
#include "app/startup_environment.h"

#include <QtGlobal>

void StartupEnvironment::prefer(const char* name, const QByteArray& value)
{
    if (value.isEmpty() || qEnvironmentVariableIsSet(name))
        return;
    qputenv(name, value);
    set_names.append(name);
}

void StartupEnvironment::forget()
{
    for (const QByteArray& name : std::as_const(set_names))
        qunsetenv(name.constData());
    set_names.clear();
}
