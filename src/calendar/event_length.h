#pragma once

#include <QStringView>

#include <chrono>
#include <optional>

// How long an event lasts: whole days of the local calendar (a day across a change of summer time
// is 23 or 25 hours long) and then exact seconds, as an iCalendar DURATION counts them.
struct EventLength
{
    std::chrono::days nominal{0};
    std::chrono::seconds exact{0};

    // At least as long as the event can last in any zone, for searching back from an instant.
    std::chrono::seconds longest() const;
};

// Reads a DURATION value ("PT1H30M", "P1W", "-P1DT2H"); nothing when it is not one.
std::optional<EventLength> read_duration(QStringView value);
