#pragma once

#include "calendar/event_length.h"
#include "calendar/ical_time.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// A display counts down to at most this many distinct start times (the largest
// countdown_max_items the settings offer).
inline constexpr int SHOWN_STARTS = 10;
// A feed's list is complete for every instant up to this long after the parse: every occurrence
// that any display could show in that time is in it. Twice the longest fetch interval, so that a
// list reused for an hour still lasts until the next fetch.
inline constexpr std::chrono::seconds SERIES_HORIZON = std::chrono::hours{2};
// Bounds of the memory one series may take, and of the libical steps (about 2.5 microseconds
// each) one series and a whole feed may take; the series of a feed share what is left equally.
// A feed's steps take about 2.5 s at most on Debian's libical. A minutely series of hour-long
// meetings fits all of these bounds over the whole horizon, and so do 5,000 series every five
// minutes.
inline constexpr std::size_t SERIES_MAX_OCCURRENCES = 200;
inline constexpr long long SERIES_MAX_STEPS = 50'000;
inline constexpr long long FEED_MAX_STEPS = 1'000'000;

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

class RecurrenceRule;

// The occurrences of one series that a display can show from `now` on, in order of start: those
// not ended at `now`, not excluded and not in `replaced` (the starts that overriding blocks name,
// sorted), at most SERIES_MAX_OCCURRENCES of them and within `steps` libical steps. A rule
// libical refuses adds nothing and is named by error().
class SeriesWalk
{
public:
    SeriesWalk(const EventSeries& series,
               const std::vector<std::chrono::sys_seconds>& replaced,
               std::chrono::sys_seconds now,
               IcalTimeResolver& zones,
               long long steps);
    ~SeriesWalk();
    SeriesWalk(const SeriesWalk&) = delete;
    SeriesWalk& operator=(const SeriesWalk&) = delete;

    const QString& error() const;
    std::optional<Occurrence> next();
    // The steps of the budget given that are still unused.
    long long steps_left() const;

private:
    struct Candidate
    {
        Occurrence occurrence;
        std::optional<std::chrono::sys_seconds> wall; // known for DTSTART and rule occurrences
    };
    std::optional<Candidate> next_candidate();
    std::optional<Candidate> next_from_rule();
    std::chrono::sys_seconds end_of(std::chrono::sys_seconds wall, std::chrono::sys_seconds start);

    const EventSeries& series;
    const std::vector<std::chrono::sys_seconds>& replaced;
    std::chrono::sys_seconds now;
    IcalTimeResolver& zones;
    long long steps;
    std::unique_ptr<RecurrenceRule> rule;
    QString refused;
    std::optional<Candidate> first; // DTSTART, until taken
    std::optional<Candidate> from_rule; // the rule's next occurrence
    std::vector<Occurrence>::const_iterator added; // the next RDATE
    std::optional<std::chrono::sys_seconds> last_start;
    std::size_t given = 0;
};
