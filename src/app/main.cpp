#include "app/clock_manager.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "online/tls_backend.h"
#include "settings/settings_store.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The settings folder exists before anything else runs, the lock check included.
    const QString settings_path = get_settings_path();

    QApplication app(argc, argv);
    SingleInstanceLock lock(instance_lock_name());
    if (!lock.acquire())
        return 0;
    QApplication::setQuitOnLastWindowClosed(false);
    quit_on_termination_signals();
    load_tls_backend();

    ClockManager manager(settings_path);
    const int status = QApplication::exec();
    manager.shutdown();
    return status;
}
