/*
 * Walks one recurring event in order of start by merging three sources: DTSTART, the rule and the
 * sorted RDATE list. The constructor places the rule shortly before `now` and fetches its first
 * occurrence; next() then takes the earliest candidate and drops repeats, excluded or replaced
 * starts and ended occurrences. The walk keeps references to the series, the replaced starts and
 * the resolver, so all three must outlive it.
 */
#include "calendar/event_series.h"

#include "calendar/recurrence_rule.h"

#include <algorithm>

using namespace std::chrono;

SeriesWalk::SeriesWalk(const EventSeries& of,
                       const std::vector<sys_seconds>& replaced_starts,
                       sys_seconds at,
                       IcalTimeResolver& resolver,
                       long long budget)
    : series(of)
    , replaced(replaced_starts)
    , now(at)
    , zones(resolver)
    , steps(budget)
    , added(of.added.cbegin())
{
    if (!series.rule.isEmpty()) {
        // Occurrences still running at `now` began at most the event's length before it; an hour
        // earlier for a local clock that is set back after that instant.
        const seconds lookback = std::max(series.length.longest(), seconds{0});
        const sys_seconds from_wall
            = zones.to_wall(now - lookback, series.start_value, series.start_parameters) - hours{1};
        rule = std::make_unique<RecurrenceRule>(series.rule, series.start_wall, from_wall);
        // A refused rule is dropped, but the walk still gives DTSTART and the RDATEs.
        if (!rule->error().isEmpty()) {
            refused = rule->error();
            rule.reset();
        } else {
            from_rule = next_from_rule();
        }
    }
    first = Candidate{{series.start, end_of(series.start_wall, series.start)}, series.start_wall};
}

// Defined here because the header only declares RecurrenceRule, and the unique_ptr needs the
// complete type to delete it.
SeriesWalk::~SeriesWalk() = default;

const QString& SeriesWalk::error() const
{
    return refused;
}

long long SeriesWalk::steps_left() const
{
    return steps;
}

// Nominal days are added to the wall clock before the zone is applied: one day from 20:00 ends at
// 20:00 the next day, even if that day has 23 hours. Exact seconds are added to the instant.
sys_seconds SeriesWalk::end_of(sys_seconds wall, sys_seconds start)
{
    const EventLength& length = series.length;
    if (length.nominal.count() == 0)
        return start + length.exact;
    return zones.to_utc(wall + length.nominal, series.start_value, series.start_parameters) + length.exact;
}

std::optional<SeriesWalk::Candidate> SeriesWalk::next_from_rule()
{
    // Each call of the rule costs one step, even one that finds nothing. With the budget spent the
    // rule falls silent, while DTSTART and RDATEs go on.
    if (!rule || steps <= 0)
        return std::nullopt;
    --steps;
    const std::optional<sys_seconds> wall = rule->next();
    if (!wall)
        return std::nullopt;
    const sys_seconds start = zones.to_utc(*wall, series.start_value, series.start_parameters);
    // A UTC limit is compared with the instant, others with the wall clock. A date-only limit
    // keeps its whole day: for 10 March at midnight, 23:00 that day passes and 00:00 on 11 March
    // ends the rule.
    if (const auto& until = rule->until()) {
        const bool after = until->utc ? start > until->wall
                                      : (until->date_only ? *wall >= until->wall + days{1} : *wall > until->wall);
        if (after) {
            rule.reset();
            return std::nullopt;
        }
    }
    return Candidate{{start, end_of(*wall, start)}, wall};
}

// The earliest of DTSTART, the rule's next occurrence and the next RDATE.
std::optional<SeriesWalk::Candidate> SeriesWalk::next_candidate()
{
    // On equal starts DTSTART goes before the rule and the rule before an RDATE. next() keeps the
    // first of them, so that one's end counts.
    const bool rdates_left = added != series.added.cend();
    if (first && (!from_rule || first->occurrence.start <= from_rule->occurrence.start)
        && (!rdates_left || first->occurrence.start <= added->start)) {
        return std::exchange(first, std::nullopt);
    }
    if (from_rule && (!rdates_left || from_rule->occurrence.start <= added->start))
        return std::exchange(from_rule, next_from_rule());
    if (rdates_left)
        return Candidate{*added++, std::nullopt};
    return std::nullopt;
}

std::optional<Occurrence> SeriesWalk::next()
{
    while (given < SERIES_MAX_OCCURRENCES) {
        const std::optional<Candidate> candidate = next_candidate();
        if (!candidate)
            return std::nullopt;
        const Occurrence& o = candidate->occurrence;
        if (last_start && o.start <= *last_start)
            continue; // a time both the rule and an RDATE give is one occurrence
        last_start = o.start;
        if (std::binary_search(series.excluded.cbegin(), series.excluded.cend(), o.start)
            || std::binary_search(replaced.cbegin(), replaced.cend(), o.start))
            continue;
        if (!series.excluded_days.empty()) {
            // Excluded dates are days on the event's local clock: 23:30 UTC on 9 March is 00:30 on
            // 10 March one hour further east, and falls to an exclusion of the 10th. An RDATE
            // carries no wall time, so it is worked out here.
            const sys_seconds wall = candidate->wall
                                         ? *candidate->wall
                                         : zones.to_wall(o.start, series.start_value, series.start_parameters);
            if (std::binary_search(series.excluded_days.cbegin(), series.excluded_days.cend(), floor<days>(wall)))
                continue;
        }
        // Ended occurrences do not use up the limit on those given.
        if (o.end <= now)
            continue;
        ++given;
        return o;
    }
    return std::nullopt;
}
