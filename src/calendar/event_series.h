#pragma once

#include "calendar/event_length.h"
#include "calendar/ical_time.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

// A display counts down to at most this many distinct start times (the largest
// countdown_max_items the settings offer).
inline constexpr int SHOWN_STARTS = 10;
// A feed's list is complete for every instant up to this long after the parse: every occurrence
// that any display could show in that time is in it. Longer than the longest fetch interval.
inline constexpr std::chrono::seconds SERIES_HORIZON = std::chrono::hours{2};
// Bounds of the memory one series may take, and of the libical steps (about 2.5 microseconds
// each) one series and a whole feed may take; the series of a feed share what is left equally.
// A minutely series of hour-long meetings fits all of them over the whole horizon, 5,000 at once.
inline constexpr std::size_t SERIES_MAX_OCCURRENCES = 200;
inline constexpr long long SERIES_MAX_STEPS = 50'000;
inline constexpr long long FEED_MAX_STEPS = 2'000'000;

struct Occurrence
{
    std::chrono::sys_seconds start;
    std::chrono::sys_seconds end;
};

// What a VEVENT with RRULE or RDATE says about its occurrences.
struct EventSeries
{
    QString title;
    QString uid;
    // DTSTART's fields counted as if UTC, its instant, and what turns such fields into instants.
    std::chrono::sys_seconds start_wall;
    std::chrono::sys_seconds start;
    QString start_value;
    QString start_parameters;
    EventLength length;
    QByteArray rule; // the RRULE value, empty without one
    std::vector<Occurrence> added; // RDATE, sorted by start
    std::vector<std::chrono::sys_seconds> excluded; // EXDATE date-times, sorted
    std::vector<std::chrono::sys_days> excluded_days; // EXDATE dates, sorted
};

// The occurrences of `series` that a display can show from `now` up to SERIES_HORIZON later, in
// order of start: those not ended at `now` and not in `replaced` (the starts that overriding
// blocks name, sorted), up to SHOWN_STARTS that start and end after the horizon, at most
// SERIES_MAX_OCCURRENCES. A rule libical refuses adds nothing and is named in `error`.
// `steps` is how many libical steps the series may take, and on return how many it left.
std::vector<Occurrence> expand_series(const EventSeries& series,
                                      const std::vector<std::chrono::sys_seconds>& replaced,
                                      std::chrono::sys_seconds now,
                                      IcalTimeResolver& zones,
                                      long long& steps,
                                      QString& error);
