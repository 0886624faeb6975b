// Fetches one feed through the calendar worker, as the program does, and reports the time until
// its events arrive and the process's memory: resident before the fetch, at the end, and at its
// peak. Serve feeds with bench/feed_server.py.
//   bench_feed_fetch URL [size limit in MiB, default the program's]

#include "calendar/calendar_fetch_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

// VmRSS or VmHWM of this process in MB.
double memory_mb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [size limit in MiB]\n", argv[0]);
        return 2;
    }
    CalendarFetchOptions options;
    if (argc > 2)
        options.max_feed_bytes = std::atoll(argv[2]) * 1024 * 1024;
    AppSettings settings = DEFAULT_SETTINGS;
    settings["monitors"]["0"] = {{"enable_countdown", true}, {"ical_url", argv[1]}};

    const double before = memory_mb("VmRSS");
    CalendarFetchThread worker(settings, options);
    QElapsedTimer clock;
    QObject::connect(
        &worker,
        &CalendarFetchThread::events_updated,
        &app,
        [&](const EventsByMonitor& events) {
            const qint64 elapsed = clock.elapsed();
            std::fprintf(stderr,
                         "events: %lld  time: %lld ms  rss before: %.0f MB  rss now: %.0f MB  peak: %.0f MB\n",
                         static_cast<long long>(events.value(QStringLiteral("0")).size()),
                         static_cast<long long>(elapsed),
                         before,
                         memory_mb("VmRSS"),
                         memory_mb("VmHWM"));
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    clock.start();
    worker.start();
    return QCoreApplication::exec();
}
