#include "calendar/recurrence_rule.h"

#include <libical/ical.h>

#include <QByteArray>

using namespace std::chrono;

namespace {

icaltimetype to_ical(sys_seconds wall)
{
    const sys_days day = floor<days>(wall);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{wall - day};
    icaltimetype t = icaltime_null_time();
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    t.hour = static_cast<int>(time.hours().count());
    t.minute = static_cast<int>(time.minutes().count());
    t.second = static_cast<int>(time.seconds().count());
    return t;
}

sys_seconds from_ical(const icaltimetype& t)
{
    const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
    return sys_days{date} + hours{t.hour} + minutes{t.minute} + seconds{t.second};
}

bool has_by_parts(const icalrecurrencetype& rule)
{
    for (const short* part : {rule.by_second,
                              rule.by_minute,
                              rule.by_hour,
                              rule.by_day,
                              rule.by_month_day,
                              rule.by_year_day,
                              rule.by_week_no,
                              rule.by_month,
                              rule.by_set_pos}) {
        if (part[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return true;
    }
    return false;
}

// The length of one step of the rule in wall time, for the frequencies whose steps are all alike.
std::optional<seconds> fixed_period(const icalrecurrencetype& rule)
{
    const seconds unit = [&] {
        switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE: return seconds{1};
        case ICAL_MINUTELY_RECURRENCE: return seconds{minutes{1}};
        case ICAL_HOURLY_RECURRENCE: return seconds{hours{1}};
        case ICAL_DAILY_RECURRENCE: return seconds{days{1}};
        case ICAL_WEEKLY_RECURRENCE: return seconds{weeks{1}};
        default: return seconds{0};
        }
    }();
    if (unit == seconds{0})
        return std::nullopt;
    return unit * std::max<int>(1, rule.interval);
}

QString ical_error_text()
{
    return QString::fromUtf8(icalerror_strerror(icalerrno));
}

} // namespace

void RecurrenceRule::Free::operator()(icalrecur_iterator_impl* it) const
{
    icalrecur_iterator_free(it);
}

RecurrenceRule::RecurrenceRule(QByteArrayView text, sys_seconds dtstart_wall, sys_seconds from_wall)
{
    icalerror_clear_errno();
    const QByteArray rule_text = text.toByteArray();
    icalrecurrencetype rule = icalrecurrencetype_from_string(rule_text.constData());
    if (rule.freq == ICAL_NO_RECURRENCE) {
        refused = ical_error_text();
        return;
    }
    if (!icaltime_is_null_time(rule.until)) {
        until_value = Until{from_ical(rule.until), icaltime_is_utc(rule.until) != 0, rule.until.is_date != 0};
        rule.until = icaltime_null_time();
        // Ended long before `from_wall`, whatever the zone (offsets stay within a day): a series
        // of the past needs no iterator, which costs as much as several steps.
        if (until_value->wall + days{2} < from_wall)
            return;
    }

    // Walking from a series' first day costs a step per occurrence since then (FREQ=SECONDLY from
    // 1900 is billions), so begin near `from_wall`. For steps of a fixed length, moving DTSTART on
    // by whole steps keeps every later occurrence, and COUNT loses as many as were passed when no
    // BYxxx part can drop some of them. Otherwise libical's own set_start, which refuses COUNT.
    // (Measured: set_start misplaces HOURLY steps with INTERVAL > 1, so it is kept for the rest.)
    sys_seconds start = dtstart_wall;
    bool use_set_start = false;
    if (from_wall > dtstart_wall) {
        const std::optional<seconds> period = fixed_period(rule);
        if (period && (rule.count == 0 || !has_by_parts(rule))) {
            const long long passed = (from_wall - dtstart_wall) / *period;
            if (rule.count > 0) {
                if (passed >= rule.count)
                    return; // every occurrence lies before `from_wall`
                rule.count -= static_cast<int>(passed);
            }
            start = dtstart_wall + *period * passed;
        } else if (rule.count == 0) {
            use_set_start = true;
        }
    }
    iterator.reset(icalrecur_iterator_new(rule, to_ical(start)));
    if (!iterator) {
        refused = ical_error_text();
        return;
    }
    if (use_set_start) {
        // From the start of the year (of the month) before: libical built without ICU, as for
        // Windows, then skipped 1999's week 20 of "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO" entered in
        // mid-May. The occurrences passed on the way cost at most a period of steps.
        const year_month_day date{floor<days>(from_wall)};
        const year_month_day back = rule.freq == ICAL_YEARLY_RECURRENCE
                                        ? year_month_day{date.year() - years{1}, January, day{1}}
                                        : year_month_day{date.year() / date.month() / 1} - months{1};
        const sys_seconds restart = sys_days{back};
        if (restart > dtstart_wall)
            icalrecur_iterator_set_start(iterator.get(), to_ical(restart));
    }
}

RecurrenceRule::~RecurrenceRule() = default;

const QString& RecurrenceRule::error() const
{
    return refused;
}

const std::optional<RecurrenceRule::Until>& RecurrenceRule::until() const
{
    return until_value;
}

std::optional<sys_seconds> RecurrenceRule::next()
{
    if (!iterator)
        return std::nullopt;
    const icaltimetype t = icalrecur_iterator_next(iterator.get());
    if (icaltime_is_null_time(t))
        return std::nullopt;
    return from_ical(t);
}
