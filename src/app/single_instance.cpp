#include "app/single_instance.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

SingleInstanceLock::SingleInstanceLock(const QString& name)
    : segment_(name)
{
}

bool SingleInstanceLock::acquire()
{
#ifdef Q_OS_UNIX
    // A System V segment outlives a crashed holder. Attaching and detaching once removes such
    // an orphan (no process attached any more) and leaves a live holder's segment alone.
    if (segment_.attach())
        segment_.detach();
#endif
    return segment_.create(1);
}

QString instance_lock_name()
{
    const QString base = QStringLiteral("Veltrino_Lock");
#ifdef Q_OS_UNIX
    return base + QLatin1Char('_') + QString::number(::getuid());
#else
    return base;
#endif
}
