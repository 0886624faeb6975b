#include "app/clock_manager.h"
#include "app/command_line.h"
#include "app/platform_choice.h"
#include "app/qt_translation.h"
#include "app/single_instance.h"
#include "app/startup_environment.h"
#include "app/termination_signals.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QTranslator>

#include <optional>

#ifdef VELTRINO_LOOPBACK_ENDPOINTS
#include "loopback_online_config.h"
#endif

int main(int argc, char** argv)
{
    // --help and --version touch neither the settings folder nor the lock.
    if (const std::optional<int> status = answer_informational_options(argc, argv))
        return *status;
    // Read by the application object, so decided before it exists.
    StartupEnvironment startup_environment;
    choose_platform(argc, argv, startup_environment);
    // Window images go through the X socket: with shared memory, Qt waits for a round trip to the
    // server before it repaints what it sent last, which wakes two threads each second to redraw
    // a few glyphs, more than sending those pixels costs.
    startup_environment.prefer("QT_XCB_NO_MITSHM", "1");

    // The settings folder exists before anything else runs, the lock check included.
    const QString settings_path = get_settings_path();

    QApplication app(argc, argv);
    startup_environment.forget();
    SingleInstanceLock lock(settings_path);
    if (!lock.acquire())
        return 0;
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's colour dialog and text menus speak the program's language; without the file, English.
    QTranslator qt_translator;
    install_qt_translation(qt_translator, qt_translations_folder());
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
