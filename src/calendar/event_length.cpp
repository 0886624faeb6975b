/*
 * Turns iCalendar duration text into nominal days and exact seconds, kept apart because a day on
 * the local calendar has no fixed length in seconds, and bounds how long the two can last
 * together.
 */
#include "calendar/event_length.h"

using namespace std::chrono;

seconds EventLength::longest() const
{
    // A nominal day is at most 25 hours; 26 leaves room for the rare zones that moved by more.
    return nominal.count() == 0 ? exact : exact + nominal / days{1} * hours{26};
}

std::optional<EventLength> read_duration(QStringView value)
{
    value = value.trimmed();
    bool negative = false;
    if (!value.isEmpty() && (value.front() == u'+' || value.front() == u'-')) {
        negative = value.front() == u'-';
        value = value.sliced(1);
    }
    if (value.isEmpty() || value.front().toUpper() != u'P')
        return std::nullopt;
    EventLength length;
    bool in_time = false;
    bool any = false;
    // -1 means no digits are waiting for a unit, which keeps a missing number apart from a written
    // 0.
    long long number = -1;
    for (const QChar c : value.sliced(1)) {
        const char16_t u = c.toUpper().unicode();
        if (u >= u'0' && u <= u'9') {
            // More than a million days or seconds is no event a countdown can reach.
            number = std::min<long long>((number < 0 ? 0 : number) * 10 + (u - u'0'), 100'000'000);
            continue;
        }
        // A second T, or one with digits still waiting, is not taken here and ends in a refusal
        // below.
        if (u == u'T' && number < 0 && !in_time) {
            in_time = true;
            continue;
        }
        if (number < 0)
            return std::nullopt;
        // Amounts add up within their part: P1W2D gives 7 + 2 = 9 days. M is read only after T, so
        // P1M is refused.
        if (!in_time && u == u'W')
            length.nominal += days{number * 7};
        else if (!in_time && u == u'D')
            length.nominal += days{number};
        else if (in_time && u == u'H')
            length.exact += hours{number};
        else if (in_time && u == u'M')
            length.exact += minutes{number};
        else if (in_time && u == u'S')
            length.exact += seconds{number};
        else
            return std::nullopt;
        number = -1;
        any = true;
    }
    // P and PT hold no amount, and P15 ends in digits without a unit.
    if (!any || number >= 0)
        return std::nullopt;
    if (negative) {
        length.nominal = -length.nominal;
        length.exact = -length.exact;
    }
    return length;
}
