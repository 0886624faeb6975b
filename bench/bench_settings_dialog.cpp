// Time from a tray settings entry to the dialog on screen, and the dialog's memory.
// Run on a real X server, e.g. with two X screens:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -screen 1 1280x1024x24" build/bench/bench_settings_dialog
#include "app/clock_manager.h"
#include "settings/settings_store.h"
#include "ui/settings_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A field of /proc/self/status or /proc/self/smaps_rollup, in KiB.
long long proc_kib(const char* file, const QByteArray& field)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The colon keeps a field from matching a longer name that begins with it. From "VmRSS:
        // 52340 kB" the rest is trimmed to "52340 kB", and its first word is the number.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    // A missing field gives -1, the same as a file that cannot be opened.
    return -1;
}

// Counts the paint events the dialog receives, so the first frame can be waited for.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the dialog still paints itself.
        return false;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // For the 40 runs this is index 20, the upper of the two middle values, with no averaging.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir appdata;
    // APPDATA is set before the settings path is asked for. The folder object is declared first,
    // so it is destroyed last, after the manager and the application.
    qputenv("APPDATA", appdata.path().toLocal8Bit());
    const QString path = get_settings_path();
    QApplication app(argc, argv);
    // Otherwise Qt could take the closing of a dialog as the end of the application.
    QApplication::setQuitOnLastWindowClosed(false);
    {
        // The settings are saved before the manager is constructed with this path.
        AppSettings settings = load_settings(path);
        settings["monitor"] = "all";
        save_settings(settings, path);
    }
    ClockManager manager(path);
    // Lets start-up work run in the event loop before the first memory baseline is taken.
    QTest::qWait(500);
    std::printf("screens: %lld, overlays: %lld\n",
                static_cast<long long>(QGuiApplication::screens().size()),
                static_cast<long long>(manager.overlay_windows().size()));

    constexpr int RUNS = 40;
    std::vector<double> shown_ms, painted_ms;
    long long rss_open = 0, rss_closed = 0, dirty_open = 0, dirty_closed = 0, rss_before = 0, dirty_before = 0;
    long long rss_first = 0, dirty_first = 0;
    for (int run = 0; run < RUNS; ++run) {
        const long long rss0 = proc_kib("/proc/self/status", "VmRSS");
        const long long dirty0 = proc_kib("/proc/self/smaps_rollup", "Private_Dirty");
        QElapsedTimer clock;
        clock.start();
        // The entry is found by position, so index 1 must stay the settings entry if the menu
        // changes. trigger() calls directly connected slots before it returns, so their work is in
        // the first reading.
        manager.tray()->contextMenu()->actions().at(1)->trigger();
        const double shown = clock.nsecsElapsed() / 1e6;
        // This call falls between the two readings: its time counts towards the first frame but
        // not towards "shown".
        SettingsDialog* dialog = manager.open_settings_dialog();
        PaintCounter counter;
        dialog->installEventFilter(&counter);
        // A run that times out is reported but still recorded, so it shows up as a first frame of
        // about 5000 ms.
        if (!QTest::qWaitFor([&] { return counter.paints > 0; }, 5000))
            std::printf("run %d: no paint\n", run);
        QCoreApplication::processEvents(); // finish the frame the paint began
        const double painted = clock.nsecsElapsed() / 1e6;
        shown_ms.push_back(shown);
        painted_ms.push_back(painted);

        const long long rss1 = proc_kib("/proc/self/status", "VmRSS");
        const long long dirty1 = proc_kib("/proc/self/smaps_rollup", "Private_Dirty");
        dialog->removeEventFilter(&counter);
        dialog->reject();
        QTest::qWait(50);
        // Carries out deletions still pending, so the readings after closing do not include
        // objects that are only waiting to be freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const long long rss2 = proc_kib("/proc/self/status", "VmRSS");
        const long long dirty2 = proc_kib("/proc/self/smaps_rollup", "Private_Dirty");
        std::printf("run %2d: built and shown %.1f ms, first frame %.1f ms; RSS %lld KiB, private dirty %lld KiB "
                    "after closing\n",
                    run,
                    shown,
                    painted,
                    rss2,
                    dirty2);
        // The first open is kept apart because it also pays for one-off loading that later opens
        // reuse.
        if (run == 0) {
            rss_before = rss0;
            dirty_before = dirty0;
            rss_first = rss1 - rss0;
            dirty_first = dirty1 - dirty0;
        }
        // These are overwritten on each run, so the last one remains. The open figures are growth
        // over that run's own baseline, the closed ones absolute.
        rss_open = rss1 - rss0;
        dirty_open = dirty1 - dirty0;
        rss_closed = rss2;
        dirty_closed = dirty2;
    }
    // front() is the first run only because median() sorts a copy and leaves these vectors in run
    // order.
    std::printf("first open: shown %.1f ms, first frame %.1f ms\n", shown_ms.front(), painted_ms.front());
    std::printf("median of %d: shown %.1f ms, first frame %.1f ms; worst first frame %.1f ms\n",
                RUNS,
                median(shown_ms),
                median(painted_ms),
                *std::max_element(painted_ms.begin(), painted_ms.end()));
    std::printf("memory: before first open RSS %lld KiB, private dirty %lld KiB\n", rss_before, dirty_before);
    std::printf("memory: first open added RSS %lld KiB, private dirty %lld KiB\n", rss_first, dirty_first);
    std::printf("memory: last open added RSS %lld KiB, private dirty %lld KiB\n", rss_open, dirty_open);
    // The bracketed growth compares the state after the last close with the state before the first
    // open, so memory kept from run to run adds up here.
    std::printf("memory: after %d opens and closes RSS %lld KiB (+%lld), private dirty %lld KiB (+%lld)\n",
                RUNS,
                rss_closed,
                rss_closed - rss_before,
                dirty_closed,
                dirty_closed - dirty_before);
    // The manager is shut down while the application object still exists.
    manager.shutdown();
    return 0;
}
