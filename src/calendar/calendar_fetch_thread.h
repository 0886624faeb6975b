#pragma once

#include "calendar/calendar_event.h"
#include "calendar/feed_cache.h"
#include "online/http_client.h"
#include "settings/records.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

inline constexpr std::chrono::milliseconds ICAL_FETCH_TIMEOUT{10000};
inline constexpr std::chrono::milliseconds ICAL_PASS_PAUSE{1000};
inline constexpr const char* ICAL_USER_AGENT = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";

// How the worker fetches and paces itself. The program uses the defaults; tests shorten them
// and give the worker a clock of their own.
struct CalendarFetchOptions
{
    std::chrono::milliseconds fetch_timeout = ICAL_FETCH_TIMEOUT; // connecting, each wait for data
    std::chrono::milliseconds fetch_deadline = HTTP_DEFAULT_DEADLINE; // the whole download
    qint64 max_feed_bytes = HTTP_DEFAULT_MAX_BODY_BYTES;
    // From the start of a pass to the start of the next. The program makes it end with the
    // clocks' next tick, so the worker's wake and the tick's come together.
    std::function<std::chrono::milliseconds()> until_next_pass = [] { return ICAL_PASS_PAUSE; };
    // Gives each pass its time and the parser the instant that events have ended by. Called on
    // the worker thread.
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
};

// Seconds between fetches of a display: max(1, ical_interval) minutes, fractions kept; an
// interval that is missing or not a number reads as 5.
double fetch_interval_seconds(const MonitorSettings& monitor);

// Whether a display is fetched in a pass. `last_fetch` is 0 for a display never fetched.
bool is_fetch_due(bool forced, long long pass_time, long long last_fetch, double interval_seconds);

// The one long-lived background thread: downloads each enabled display's iCal feed on its
// interval, or in the next pass after trigger_fetch, and sends every display's latest events
// to the GUI thread through events_updated. Destroying it stops it first.
class CalendarFetchThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarFetchThread)

public:
    explicit CalendarFetchThread(const AppSettings& settings,
                                 CalendarFetchOptions options = {},
                                 QObject* parent = nullptr);
    ~CalendarFetchThread() override;

    // GUI thread. Replaces the worker's copy when settings are given; the next pass, begun at
    // once, fetches every enabled display.
    void trigger_fetch(std::optional<AppSettings> new_settings = std::nullopt);
    // GUI thread. Ends the loop, cutting short the pause between passes and any download in
    // flight, and returns once the thread has finished.
    void stop();

signals:
    void events_updated(EventsByMonitor events);

protected:
    void run() override;

private:
    // Downloads and parses one feed; an empty error means the list is the feed's answer.
    QList<CalendarEvent> fetch_events(const QString& display, const QString& url, QString& error);
    // Waits until `deadline` (forever when no display counts down, so a pass has nothing to do),
    // or until trigger_fetch or stop.
    void sleep_until(const QDeadlineTimer& deadline);

    QMutex settings_mutex;
    AppSettings settings;
    bool settings_changed = false; // guarded by settings_mutex
    AppSettings pass_settings; // worker thread only: copied from `settings` when they change
    std::atomic<bool> running{true};
    std::atomic<bool> need_fetch{true};
    QMap<QString, long long> last_fetch; // worker thread only
    EventsByMonitor all_events; // worker thread only
    FeedCache feed_cache; // worker thread only

    const CalendarFetchOptions options;
    std::atomic<bool> stop_requested{false}; // aborts a download in flight
    QMutex sleep_mutex;
    QWaitCondition sleep_wake;
};
