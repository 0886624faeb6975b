#pragma once

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

struct icalrecur_iterator_impl;

// The wall-clock times an RRULE gives, in order, made by libical's iterator. Times are counted as
// if UTC ("wall"): the zone is the caller's, so occurrences keep their local time across changes.
// UNTIL is not applied here, since libical would compare a floating start with a UTC UNTIL as if
// both were UTC; until() hands it to the caller, who knows the zone.
class RecurrenceRule
{
public:
    struct Until
    {
        std::chrono::sys_seconds wall; // the value's fields counted as if UTC
        bool utc = false; // an instant, not a wall time
        bool date_only = false; // the whole of that day still counts
    };

    // `from_wall`: times before it are not wanted, so the walk may begin later than DTSTART when
    // that skips no occurrence that COUNT would still count. error() names a rule libical refuses.
    RecurrenceRule(QByteArrayView rule, std::chrono::sys_seconds dtstart_wall, std::chrono::sys_seconds from_wall);
    ~RecurrenceRule();
    RecurrenceRule(const RecurrenceRule&) = delete;
    RecurrenceRule& operator=(const RecurrenceRule&) = delete;

    const QString& error() const;
    const std::optional<Until>& until() const;
    // The next wall time at or after DTSTART, or nothing when the rule has ended.
    std::optional<std::chrono::sys_seconds> next();

private:
    struct Free
    {
        void operator()(icalrecur_iterator_impl* iterator) const;
    };
    std::unique_ptr<icalrecur_iterator_impl, Free> iterator;
    std::optional<Until> until_value;
    QString refused;
};
