#include "calendar/calendar_fetch_thread.h"

#include "calendar/feed_address.h"
#include "calendar/timer_slack.h"
#include "online/http_client.h"
#include "settings/diagnostics.h"
#include "settings/setting_keys.h"
#include "settings/value_readers.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <algorithm>
#include <exception>

using namespace std::chrono;

namespace {

// Late by at most this, a pass still starts well within its second.
constexpr milliseconds PASS_TIMER_SLACK{5};

} // namespace

double fetch_interval_seconds(const MonitorSettings& monitor)
{
    return std::max(1.0, read_or_default(read_number, monitor, keys::ICAL_INTERVAL)) * 60.0;
}

bool is_fetch_due(bool forced, long long pass_time, long long last_fetch, double interval_seconds)
{
    return forced || static_cast<double>(pass_time - last_fetch) >= interval_seconds;
}

CalendarFetchThread::CalendarFetchThread(const AppSettings& initial_settings,
                                         CalendarFetchOptions fetch_options,
                                         QObject* parent)
    : QThread(parent)
    , settings(initial_settings)
    , pass_settings(initial_settings)
    , options(std::move(fetch_options))
{
    // The signal crosses to the GUI thread by a queued connection, which must copy the map.
    qRegisterMetaType<EventsByMonitor>("EventsByMonitor");
}

CalendarFetchThread::~CalendarFetchThread()
{
    // A QThread destroyed while running takes the program down.
    stop();
}

void CalendarFetchThread::trigger_fetch(std::optional<AppSettings> new_settings)
{
    if (new_settings) {
        QMutexLocker lock(&settings_mutex);
        settings = std::move(*new_settings);
        settings_changed = true;
    }
    need_fetch = true;
    // The sleeper reads `need_fetch` under this lock, so the wake cannot fall between its check
    // and its wait.
    QMutexLocker lock(&sleep_mutex);
    sleep_wake.wakeAll();
}

void CalendarFetchThread::stop()
{
    running = false;
    stop_requested = true;
    {
        // Taking the lock orders this wake after the sleeper's check of `running`.
        QMutexLocker lock(&sleep_mutex);
        sleep_wake.wakeAll();
    }
    wait();
}

void CalendarFetchThread::run()
{
    // A few ms of leeway let the kernel serve this thread's wake together with the clocks'
    // tick, which it is aimed at: about a third of what the wakes cost.
    allow_late_timer_wakes(PASS_TIMER_SLACK);
    while (running) {
        // The pause is counted from the start of the pass, so a pass that fetched does not push
        // the later ones back: one wake a second.
        const QDeadlineTimer next_pass(options.until_next_pass(), Qt::PreciseTimer);
        const long long pass_time = floor<seconds>(options.clock()).time_since_epoch().count();
        {
            // Copying the whole settings every second costs about 4 ms a minute for nothing.
            QMutexLocker lock(&settings_mutex);
            if (settings_changed) {
                pass_settings = settings;
                settings_changed = false;
            }
        }
        const bool forced = need_fetch.exchange(false);

        bool fetched = false;
        bool counting_down = false;
        const nlohmann::ordered_json& monitors = value_or_default(pass_settings, keys::MONITORS);
        if (monitors.is_object()) {
            for (const auto& [key, monitor] : monitors.items()) {
                if (!monitor.is_object() || !read_flag(value_or_default(monitor, keys::ENABLE_COUNTDOWN)))
                    continue;
                counting_down = true;
                const QString display = QString::fromStdString(key);
                if (!is_fetch_due(forced, pass_time, last_fetch.value(display, 0), fetch_interval_seconds(monitor)))
                    continue;

                QList<CalendarEvent> events;
                const QString url = feed_url(monitor);
                if (!url.isEmpty()) {
                    QString error;
                    events = fetch_events(display, url, error);
                    // An aborted download says nothing about the feed: keep the old list.
                    if (stop_requested)
                        return;
                    if (!error.isEmpty())
                        print_diagnostic(QStringLiteral("iCal fetch error on monitor %1: %2").arg(display, error));
                }
                // In start order already: the parser sorts by start, stably, and the feed cache
                // only drops ended events from that list.
                all_events.insert(display, events);
                last_fetch.insert(display, pass_time);
                fetched = true;
            }
        }
        if (fetched)
            emit events_updated(all_events);
        sleep_until(counting_down ? next_pass : QDeadlineTimer(QDeadlineTimer::Forever));
    }
}

QList<CalendarEvent> CalendarFetchThread::fetch_events(const QString& display, const QString& url, QString& error)
{
    try {
        HttpRequest request;
        request.url = QUrl(rewrite_webcal(url));
        request.headers = {{"User-Agent", ICAL_USER_AGENT}};
        request.timeout = options.fetch_timeout;
        request.deadline = options.fetch_deadline;
        request.max_body_bytes = options.max_feed_bytes;
        FeedBody body;
        request.body_progress = [&body](QByteArrayView received) { body.arrived(received); };
        HttpResult result = send_http_request(request, &stop_requested);
        if (!result.error.isEmpty()) {
            error = result.error;
            return {};
        }
        if (result.status != 200)
            return {};
        body.complete(std::move(result.body));
        return feed_cache.events(display, std::move(body), options.clock(), QTimeZone::systemTimeZone());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    return {};
}

void CalendarFetchThread::sleep_until(const QDeadlineTimer& deadline)
{
    QMutexLocker lock(&sleep_mutex);
    while (running && !need_fetch && !deadline.hasExpired())
        sleep_wake.wait(&sleep_mutex, deadline);
}
