#include "calendar/event_series.h"

#include "calendar/recurrence_rule.h"

#include <algorithm>
#include <optional>

using namespace std::chrono;

namespace {

// The end of the occurrence that starts at `start`, shown as `wall` in the series' zone.
sys_seconds end_of(const EventSeries& series, sys_seconds wall, sys_seconds start, IcalTimeResolver& zones)
{
    const EventLength& length = series.length;
    if (length.nominal.count() == 0)
        return start + length.exact;
    return zones.to_utc(wall + length.nominal, series.start_value, series.start_parameters) + length.exact;
}

struct Candidate
{
    Occurrence occurrence;
    std::optional<sys_seconds> wall; // known for DTSTART and rule occurrences
};

// The series' occurrences from the rule, in order, until it ends or its steps are spent.
class RuleStream
{
public:
    RuleStream(const EventSeries& of, sys_seconds from_wall, IcalTimeResolver& resolver, long long budget)
        : series(of)
        , zones(resolver)
        , steps(budget)
        , rule(of.rule, of.start_wall, from_wall)
    {
    }

    const QString& error() const
    {
        return rule.error();
    }
    long long steps_left() const
    {
        return steps;
    }

    std::optional<Candidate> next()
    {
        if (steps <= 0)
            return std::nullopt;
        --steps;
        const std::optional<sys_seconds> wall = rule.next();
        if (!wall)
            return std::nullopt;
        const sys_seconds start = zones.to_utc(*wall, series.start_value, series.start_parameters);
        if (const auto& until = rule.until()) {
            const bool after = until->utc ? start > until->wall
                                          : (until->date_only ? *wall >= until->wall + days{1} : *wall > until->wall);
            if (after) {
                steps = 0;
                return std::nullopt;
            }
        }
        return Candidate{{start, end_of(series, *wall, start, zones)}, wall};
    }

private:
    const EventSeries& series;
    IcalTimeResolver& zones;
    long long steps;
    RecurrenceRule rule;
};

} // namespace

std::vector<Occurrence> expand_series(const EventSeries& series,
                                      const std::vector<sys_seconds>& replaced,
                                      sys_seconds now,
                                      IcalTimeResolver& zones,
                                      long long& steps,
                                      QString& error)
{
    // Occurrences still running at `now` began at most this long before it.
    const seconds lookback = std::max(series.length.longest(), seconds{0});
    std::optional<RuleStream> rule;
    std::optional<Candidate> from_rule;
    if (!series.rule.isEmpty()) {
        // An hour earlier for a local clock that is set back after that instant.
        const sys_seconds from_wall
            = zones.to_wall(now - lookback, series.start_value, series.start_parameters) - hours{1};
        rule.emplace(series, from_wall, zones, steps);
        if (!rule->error().isEmpty()) {
            error = rule->error();
            rule.reset();
        } else {
            from_rule = rule->next();
        }
    }

    std::optional<Candidate> first
        = Candidate{{series.start, end_of(series, series.start_wall, series.start, zones)}, series.start_wall};
    auto added = series.added.cbegin();

    std::vector<Occurrence> kept;
    std::optional<sys_seconds> last_start;
    int beyond_horizon = 0;
    const sys_seconds horizon = now + SERIES_HORIZON;
    while (true) {
        // The earliest of DTSTART, the rule's next occurrence and the next RDATE.
        Candidate candidate;
        if (first && (!from_rule || first->occurrence.start <= from_rule->occurrence.start)
            && (added == series.added.cend() || first->occurrence.start <= added->start)) {
            candidate = *first;
            first.reset();
        } else if (from_rule && (added == series.added.cend() || from_rule->occurrence.start <= added->start)) {
            candidate = *from_rule;
            from_rule = rule->next();
        } else if (added != series.added.cend()) {
            candidate = {*added++, std::nullopt};
        } else {
            break;
        }

        const Occurrence& o = candidate.occurrence;
        if (last_start && o.start <= *last_start)
            continue; // a time both the rule and an RDATE give is one occurrence
        last_start = o.start;
        if (std::binary_search(series.excluded.cbegin(), series.excluded.cend(), o.start)
            || std::binary_search(replaced.cbegin(), replaced.cend(), o.start))
            continue;
        if (!series.excluded_days.empty()) {
            const sys_seconds wall = candidate.wall
                                         ? *candidate.wall
                                         : zones.to_wall(o.start, series.start_value, series.start_parameters);
            if (std::binary_search(series.excluded_days.cbegin(), series.excluded_days.cend(), floor<days>(wall)))
                continue;
        }
        if (o.end <= now)
            continue;
        kept.push_back(o);
        // Each of these is not ended at any instant up to the horizon and starts before every
        // later occurrence, so with SHOWN_STARTS of them no later one can get a line before then.
        if (o.start >= horizon && o.end > horizon && ++beyond_horizon == SHOWN_STARTS)
            break;
        if (kept.size() == SERIES_MAX_OCCURRENCES)
            break;
    }
    if (rule)
        steps = rule->steps_left();
    return kept;
}
