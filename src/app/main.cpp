#include "app/clock_manager.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "settings/settings_store.h"

#include <QApplication>

#ifdef VELTRINO_LOOPBACK_ENDPOINTS
#include "loopback_online_config.h"
#endif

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

#ifdef VELTRINO_LOOPBACK_ENDPOINTS
    ClockManager manager(settings_path, loopback_online_config());
#else
    ClockManager manager(settings_path, build_online_config());
#endif
    const int status = QApplication::exec();
    manager.shutdown();
    return status;
}
