#include "calendar/ical_parser.h"

#include "calendar/event_series.h"
#include "calendar/ical_time.h"
#include "calendar/unfolded_text.h"
#include "calendar/vector_paths.h"
#include "settings/diagnostics.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono;
using namespace Qt::Literals::StringLiterals;

constexpr QStringView BEGIN_MARKER = u"BEGIN:VEVENT";
constexpr QStringView END_MARKER = u"END:VEVENT";
constexpr QStringView UNTITLED = u"（予定）";
constexpr seconds DEFAULT_LENGTH = hours{1};

// First index at or after `from` where `needle` (two characters or more) occurs, or -1.
// Candidates are filtered on their first and last character several at a time.
qsizetype find_text(QStringView haystack, qsizetype from, QStringView needle)
{
    const qsizetype size = haystack.size();
    const qsizetype length = needle.size();
    if (length < 2 || from < 0 || size - from < length)
        return length == 1 ? haystack.indexOf(needle.front(), from) : -1;
    const char16_t* text = haystack.utf16();
    const char16_t* want = needle.utf16();
    const char16_t first = want[0];
    const char16_t last = want[length - 1];
    const qsizetype last_start = size - length;
    const auto matches_at = [&](qsizetype at) { return std::equal(want + 1, want + length - 1, text + at + 1); };

    qsizetype i = from;
#if defined(VELTRINO_SSE2)
    const __m128i firsts = _mm_set1_epi16(static_cast<short>(first));
    const __m128i lasts = _mm_set1_epi16(static_cast<short>(last));
    while (i + 7 <= last_start) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + length - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts))));
        while (mask != 0) {
            const int bit = std::countr_zero(mask);
            const qsizetype candidate = i + bit / 2;
            if (matches_at(candidate))
                return candidate;
            mask &= ~(3u << bit);
        }
        i += 8;
    }
#endif
    for (; i <= last_start; ++i) {
        if (text[i] == first && text[i + length - 1] == last && matches_at(i))
            return i;
    }
    return -1;
}

struct Property
{
    QStringView parameters; // between the semicolon and the colon; empty without parameters
    QStringView value; // the rest of the line after the colon, untrimmed
};

QStringView rest_of_line(QStringView block, qsizetype from)
{
    const qsizetype end = block.indexOf(u'\n', from);
    return block.mid(from, (end < 0 ? block.size() : end) - from);
}

// The first place in the block where `name` is followed by a colon, or by a semicolon, a run
// without line feed or colon, and a colon. Occurrences of other shapes are passed over; the
// block is read once however many of them there are.
std::optional<Property> find_property(QStringView block, QStringView name)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype found = find_text(block, from, name);
        if (found < 0)
            return std::nullopt;
        const qsizetype after = found + name.size();
        if (after >= block.size())
            return std::nullopt;
        if (block[after] == u':')
            return Property{{}, rest_of_line(block, after + 1)};
        if (block[after] == u';') {
            qsizetype stop = after + 1;
            while (stop < block.size() && block[stop] != u':' && block[stop] != u'\n')
                ++stop;
            if (stop < block.size() && block[stop] == u':')
                return Property{block.mid(after + 1, stop - after - 1), rest_of_line(block, stop + 1)};
            if (stop >= block.size())
                return std::nullopt;
            // Any later occurrence before this line feed would run into it as well.
            from = stop;
            continue;
        }
        from = found + 1;
    }
}

// Applies four replacements, each to the whole text before the next: backslash comma to comma,
// backslash semicolon to semicolon, a backslash pair to one backslash, backslash n to a blank (so
// a doubled backslash before n ends as a blank). One pass does it per run of backslashes: the
// first two take the run's last backslash before a comma or semicolon, the pairs halve the rest,
// and a backslash left before an n goes with it. Four QString::replace calls cost several times
// as much on a long feed.
QString unescape(QStringView text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (true) {
        const qsizetype backslash = text.indexOf(u'\\', i);
        result += text.mid(i, (backslash < 0 ? text.size() : backslash) - i);
        if (backslash < 0)
            return result;
        i = backslash;
        while (i < text.size() && text[i] == u'\\')
            ++i;
        const char16_t next = i < text.size() ? text[i].unicode() : u'\0';
        const qsizetype run = i - backslash - ((next == u',' || next == u';') ? 1 : 0);
        const qsizetype kept = (run + 1) / 2;
        if (next == u'n') {
            result.resize(result.size() + kept - 1, u'\\');
            result += u' ';
            ++i;
        } else {
            result.resize(result.size() + kept, u'\\');
        }
    }
}

QString read_title(QStringView block)
{
    const std::optional<Property> summary = find_property(block, u"SUMMARY");
    if (!summary)
        return UNTITLED.toString();
    const QStringView title = summary->value.trimmed();
    return title.contains(u'\\') ? unescape(title) : title.toString();
}

// The outcome of reading a date-time value: nothing usable, an instant, or an impossible date.
struct TimeReading
{
    enum class Kind
    {
        Unusable,
        Instant,
        Invalid
    };
    Kind kind = Kind::Unusable;
    sys_seconds instant{};
    sys_seconds wall{}; // the fields counted as if UTC
    QString error;
};

TimeReading invalid(QStringView property, const QString& what)
{
    return {TimeReading::Kind::Invalid, {}, {}, property.toString() + u' ' + what};
}

// Joins the value's digit runs and reads the first 14 as Y M D h m s (the first 8 as Y M D when
// `date_only`), then applies the zone.
TimeReading read_time(QStringView property,
                      QStringView parameters,
                      QStringView value,
                      bool needs_time,
                      IcalTimeResolver& zones,
                      bool date_only = false)
{
    value = value.trimmed();
    if (needs_time && !value.contains(u'T'))
        return {};

    std::array<int, 14> digits{};
    const std::size_t wanted = date_only ? 8 : digits.size();
    std::size_t count = 0;
    for (const QChar c : value) {
        if (c >= u'0' && c <= u'9') {
            digits[count++] = c.unicode() - u'0';
            if (count == wanted)
                break;
        }
    }
    if (count < wanted)
        return {};
    const auto number = [&](std::size_t at, std::size_t width) {
        int n = 0;
        for (std::size_t i = at; i < at + width; ++i)
            n = n * 10 + digits[i];
        return n;
    };
    const int y = number(0, 4), mo = number(4, 2), d = number(6, 2);
    const int h = number(8, 2), mi = number(10, 2), s = number(12, 2);

    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (y < 1)
        return invalid(property, u"year 0 is out of range"_s);
    if (!date.month().ok())
        return invalid(property, u"month %1 is out of range"_s.arg(mo));
    if (!date.ok())
        return invalid(
            property,
            u"day %1 is out of range for %2-%3"_s.arg(d).arg(y, 4, 10, QChar(u'0')).arg(mo, 2, 10, QChar(u'0')));
    if (h > 23)
        return invalid(property, u"hour %1 is out of range"_s.arg(h));
    if (mi > 59)
        return invalid(property, u"minute %1 is out of range"_s.arg(mi));
    if (s > 59)
        return invalid(property, u"second %1 is out of range"_s.arg(s));

    const sys_seconds wall = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
    return {TimeReading::Kind::Instant, zones.to_utc(wall, value, parameters), wall, {}};
}

TimeReading read_time(QStringView property, const Property& found, bool needs_time, IcalTimeResolver& zones)
{
    return read_time(property, found.parameters, found.value, needs_time, zones);
}

// The properties that only matter to series, read from the block's own lines: a sub-component
// such as an alarm has a DURATION and a STATUS of its own.
struct SeriesProperties
{
    std::optional<Property> rule;
    std::optional<Property> recurrence_id;
    std::optional<Property> duration;
    QList<Property> added;
    QList<Property> excluded;
    QStringView uid;
    bool cancelled = false;
};

// `line` starts with `name` followed by a colon or a parameter list; its parameters and value.
std::optional<Property> line_property(QStringView line, QStringView name)
{
    if (!line.startsWith(name) || line.size() == name.size())
        return std::nullopt;
    const QChar after = line[name.size()];
    if (after == u':')
        return Property{{}, line.sliced(name.size() + 1)};
    if (after != u';')
        return std::nullopt;
    const qsizetype colon = line.indexOf(u':', name.size());
    if (colon < 0)
        return std::nullopt;
    return Property{line.sliced(name.size() + 1, colon - name.size() - 1), line.sliced(colon + 1)};
}

SeriesProperties read_series_properties(QStringView block)
{
    SeriesProperties found;
    int depth = 0;
    qsizetype at = 0;
    while (at < block.size()) {
        qsizetype stop = block.indexOf(u'\n', at);
        if (stop < 0)
            stop = block.size();
        const QStringView line = block.sliced(at, stop - at);
        at = stop + 1;
        if (line.isEmpty())
            continue;
        // Most lines are told apart by their first letter.
        switch (line.front().unicode()) {
        case u'B':
            if (line.startsWith(u"BEGIN:"))
                ++depth;
            continue;
        case u'E':
            if (line.startsWith(u"END:"))
                depth = std::max(0, depth - 1);
            else if (depth == 0)
                if (auto p = line_property(line, u"EXDATE"))
                    found.excluded.append(*p);
            continue;
        default: break;
        }
        if (depth != 0)
            continue;
        switch (line.front().unicode()) {
        case u'R':
            if (auto p = line_property(line, u"RRULE"); p && !found.rule)
                found.rule = p;
            else if (auto q = line_property(line, u"RDATE"))
                found.added.append(*q);
            else if (auto r = line_property(line, u"RECURRENCE-ID"); r && !found.recurrence_id)
                found.recurrence_id = r;
            break;
        case u'D':
            if (auto p = line_property(line, u"DURATION"); p && !found.duration)
                found.duration = p;
            break;
        case u'U':
            if (auto p = line_property(line, u"UID"); p && found.uid.isEmpty())
                found.uid = p->value.trimmed();
            break;
        case u'S':
            if (auto p = line_property(line, u"STATUS"))
                found.cancelled = p->value.trimmed().compare(u"CANCELLED", Qt::CaseInsensitive) == 0;
            break;
        default: break;
        }
    }
    return found;
}

// An override of one occurrence of a series: the start it replaces.
struct Replacement
{
    QString uid;
    sys_seconds replaced;
};

// Reads one block: an event, a series, an override, or an error text for an impossible date.
struct BlockReading
{
    std::optional<CalendarEvent> event;
    std::optional<EventSeries> series;
    std::optional<Replacement> replacement;
    QString error;
};

BlockReading error_reading(QString error)
{
    BlockReading reading;
    reading.error = std::move(error);
    return reading;
}

// Splits a property's comma-separated values.
QList<QStringView> values_of(const Property& property)
{
    return property.value.trimmed().split(u',', Qt::SkipEmptyParts);
}

bool names_date(QStringView parameters)
{
    return parameters.contains(u"VALUE=DATE", Qt::CaseInsensitive)
           && !parameters.contains(u"VALUE=DATE-TIME", Qt::CaseInsensitive);
}

// The end of an event that starts as `start` reads and lasts `length`, in the start's zone.
sys_seconds end_after(const TimeReading& start,
                      const EventLength& length,
                      QStringView value,
                      QStringView parameters,
                      IcalTimeResolver& zones)
{
    if (length.nominal.count() == 0)
        return start.instant + length.exact;
    return zones.to_utc(start.wall + length.nominal, value, parameters) + length.exact;
}

// RDATE and EXDATE values into the series; an impossible date gives an error text.
QString read_series_dates(const SeriesProperties& found, EventSeries& series, IcalTimeResolver& zones)
{
    for (const Property& property : found.added) {
        if (names_date(property.parameters))
            continue; // whole days are not counted down to
        for (const QStringView value : values_of(property)) {
            // A date-time, or a period: start/end or start/duration.
            const qsizetype slash = value.indexOf(u'/');
            const QStringView start_value = value.first(slash < 0 ? value.size() : slash);
            const TimeReading start = read_time(u"RDATE", property.parameters, start_value, true, zones);
            if (start.kind == TimeReading::Kind::Invalid)
                return start.error;
            if (start.kind != TimeReading::Kind::Instant)
                continue;
            Occurrence occurrence{start.instant,
                                  end_after(start, series.length, start_value, property.parameters, zones)};
            if (slash >= 0) {
                const QStringView rest = value.sliced(slash + 1);
                if (const std::optional<EventLength> length = read_duration(rest)) {
                    occurrence.end = end_after(start, *length, start_value, property.parameters, zones);
                } else {
                    const TimeReading end = read_time(u"RDATE", property.parameters, rest, false, zones);
                    if (end.kind == TimeReading::Kind::Invalid)
                        return end.error;
                    if (end.kind == TimeReading::Kind::Instant)
                        occurrence.end = end.instant;
                }
            }
            series.added.push_back(occurrence);
        }
    }
    for (const Property& property : found.excluded) {
        for (const QStringView value : values_of(property)) {
            const bool date = names_date(property.parameters) || !value.contains(u'T');
            const TimeReading reading = read_time(u"EXDATE", property.parameters, value, false, zones, date);
            if (reading.kind == TimeReading::Kind::Invalid)
                return reading.error;
            if (reading.kind != TimeReading::Kind::Instant)
                continue;
            if (date)
                series.excluded_days.push_back(floor<days>(reading.wall));
            else
                series.excluded.push_back(reading.instant);
        }
    }
    std::stable_sort(series.added.begin(), series.added.end(), [](const Occurrence& a, const Occurrence& b) {
        return a.start < b.start;
    });
    std::sort(series.excluded.begin(), series.excluded.end());
    std::sort(series.excluded_days.begin(), series.excluded_days.end());
    return {};
}

BlockReading read_block(QStringView block, sys_seconds now, IcalTimeResolver& zones)
{
    const std::optional<Property> start_property = find_property(block, u"DTSTART");
    if (!start_property)
        return {};
    const TimeReading start = read_time(u"DTSTART", *start_property, true, zones);
    if (start.kind == TimeReading::Kind::Invalid)
        return error_reading(start.error);
    if (start.kind == TimeReading::Kind::Unusable)
        return {};
    const SeriesProperties found = read_series_properties(block);

    EventLength length{days{0}, DEFAULT_LENGTH};
    sys_seconds end = start.instant + DEFAULT_LENGTH;
    if (const std::optional<Property> end_property = find_property(block, u"DTEND")) {
        const TimeReading reading = read_time(u"DTEND", *end_property, false, zones);
        if (reading.kind == TimeReading::Kind::Invalid)
            return error_reading(reading.error);
        if (reading.kind == TimeReading::Kind::Instant) {
            end = reading.instant; // may lie before the start; taken as given
            length = {days{0}, end - start.instant};
        }
    } else if (found.duration) {
        if (const std::optional<EventLength> duration = read_duration(found.duration->value)) {
            length = *duration;
            end = end_after(start, length, start_property->value.trimmed(), start_property->parameters, zones);
        }
    }

    BlockReading reading;
    if (found.recurrence_id && !found.uid.isEmpty()) {
        const TimeReading replaced = read_time(u"RECURRENCE-ID", *found.recurrence_id, true, zones);
        if (replaced.kind == TimeReading::Kind::Invalid)
            return error_reading(replaced.error);
        if (replaced.kind == TimeReading::Kind::Instant)
            reading.replacement = Replacement{found.uid.toString(), replaced.instant};
    } else if (found.rule || !found.added.isEmpty()) {
        if (found.cancelled)
            return {};
        EventSeries series;
        series.uid = found.uid.toString();
        series.start_wall = start.wall;
        series.start = start.instant;
        series.start_value = start_property->value.trimmed().toString();
        series.start_parameters = start_property->parameters.toString();
        series.length = length;
        if (found.rule)
            series.rule = found.rule->value.trimmed().toLatin1();
        if (QString error = read_series_dates(found, series, zones); !error.isEmpty())
            return error_reading(std::move(error));
        series.title = read_title(block);
        reading.series = std::move(series);
        return reading;
    }
    if (found.cancelled || end <= now)
        return reading;
    // Read last: most blocks of a long feed have ended, and their titles are never needed.
    reading.event = CalendarEvent{read_title(block), start.instant, end};
    return reading;
}

// The first `needle` at or after `from`, reading on through the feed as needed, or -1 when the
// rest of the feed holds none. Meanwhile the text is let go up to where the search has come, or
// up to `keep` when that lies before.
qsizetype find_in_feed(UnfoldedText& feed,
                       qsizetype from,
                       QStringView needle,
                       qsizetype keep = std::numeric_limits<qsizetype>::max())
{
    while (true) {
        const qsizetype found = find_text(feed.held(), from - feed.start(), needle);
        if (found >= 0)
            return feed.start() + found;
        // A match may still begin in the last characters held.
        from = std::max(from, feed.end() - (needle.size() - 1));
        if (!feed.read_more(std::min(keep, from)))
            return -1;
    }
}

// An event with the place of its block in the feed, which orders events with the same start.
struct PlacedEvent
{
    CalendarEvent event;
    qsizetype block;
};

void print_block_error(const QString& error)
{
    print_diagnostic(u"Parse VEVENT error: "_s + error);
}

// Adds the occurrences of every series, now that every override of the feed is known: all those
// that start before the horizon, and after it those up to the SHOWN_STARTS-th distinct start of
// an event that starts and ends after the horizon. Those SHOWN_STARTS events have not ended at
// any instant up to the horizon and start earlier, so no later occurrence can get a line before
// the horizon, whatever a display's number of lines. The series are walked side by side in
// order of start, so each takes the few steps of libical that the list needs.
void expand_all(std::vector<std::pair<EventSeries, qsizetype>>& series,
                QHash<QString, std::vector<sys_seconds>>& replaced,
                sys_seconds now,
                IcalTimeResolver& zones,
                std::vector<PlacedEvent>& events)
{
    const sys_seconds horizon = now + SERIES_HORIZON;
    const auto counts_after_horizon = [&](const CalendarEvent& e) { return e.start >= horizon && e.end > horizon; };
    std::set<sys_seconds> later_starts; // the smallest SHOWN_STARTS of them
    const auto note_later_start = [&](sys_seconds start) {
        later_starts.insert(start);
        if (later_starts.size() > SHOWN_STARTS)
            later_starts.erase(std::prev(later_starts.end()));
    };
    for (const PlacedEvent& placed : events) {
        if (counts_after_horizon(placed.event))
            note_later_start(placed.event.start);
    }

    for (auto& starts : replaced)
        std::sort(starts.begin(), starts.end());
    const std::vector<sys_seconds> none;
    struct Walking
    {
        std::unique_ptr<SeriesWalk> walk;
        Occurrence next;
        qsizetype series;
    };
    // A heap of the walks by their next start, ties in block order.
    const auto later = [&](const Walking& a, const Walking& b) {
        return a.next.start > b.next.start
               || (a.next.start == b.next.start && series[a.series].second > series[b.series].second);
    };
    std::vector<Walking> walking;
    long long feed_steps = FEED_MAX_STEPS;
    auto left = static_cast<long long>(series.size());
    for (qsizetype i = 0; i < static_cast<qsizetype>(series.size()); ++i) {
        const EventSeries& one = series[i].first;
        const auto found = one.uid.isEmpty() ? replaced.constEnd() : replaced.constFind(one.uid);
        const long long share = std::min(SERIES_MAX_STEPS, feed_steps / left--);
        auto walk = std::make_unique<SeriesWalk>(one, found == replaced.constEnd() ? none : *found, now, zones, share);
        if (!walk->error().isEmpty())
            print_block_error(u"RRULE "_s + QString::fromLatin1(one.rule.left(80)) + u": "_s + walk->error());
        const std::optional<Occurrence> next = walk->next();
        feed_steps -= share - walk->steps_left();
        if (next)
            walking.push_back({std::move(walk), *next, i});
    }
    std::make_heap(walking.begin(), walking.end(), later);
    while (!walking.empty()) {
        std::pop_heap(walking.begin(), walking.end(), later);
        Walking& current = walking.back();
        const Occurrence o = current.next;
        if (later_starts.size() == SHOWN_STARTS && *later_starts.rbegin() < o.start)
            break;
        const EventSeries& one = series[current.series].first;
        const CalendarEvent event{one.title, o.start, o.end};
        if (counts_after_horizon(event))
            note_later_start(o.start);
        events.push_back({event, series[current.series].second});
        if (const std::optional<Occurrence> next = current.walk->next()) {
            current.next = *next;
            std::push_heap(walking.begin(), walking.end(), later);
        } else {
            walking.pop_back();
        }
    }
}

QList<CalendarEvent> read_feed(UnfoldedText& feed, sys_seconds now, const QTimeZone& local_zone)
{
    IcalTimeResolver zones(local_zone);
    std::vector<PlacedEvent> events;
    std::vector<std::pair<EventSeries, qsizetype>> series;
    QHash<QString, std::vector<sys_seconds>> replaced; // UID -> starts that overrides replace
    qsizetype from = 0;
    for (qsizetype block = 0;; ++block) {
        const qsizetype begin = find_in_feed(feed, from, BEGIN_MARKER);
        if (begin < 0)
            break;
        const qsizetype body = begin + BEGIN_MARKER.size();
        const qsizetype end = find_in_feed(feed, body, END_MARKER, body);
        if (end < 0)
            break; // no later block can be closed either
        from = end + END_MARKER.size();

        try {
            BlockReading reading = read_block(feed.held().mid(body - feed.start(), end - body), now, zones);
            if (!reading.error.isEmpty())
                print_block_error(reading.error);
            if (reading.event)
                events.push_back({std::move(*reading.event), block});
            if (reading.series)
                series.emplace_back(std::move(*reading.series), block);
            if (reading.replacement)
                replaced[reading.replacement->uid].push_back(reading.replacement->replaced);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            print_block_error(QString::fromLocal8Bit(error.what()));
        }
    }
    expand_all(series, replaced, now, zones, events);
    std::stable_sort(events.begin(), events.end(), [](const PlacedEvent& a, const PlacedEvent& b) {
        return a.event.start < b.event.start || (a.event.start == b.event.start && a.block < b.block);
    });
    QList<CalendarEvent> result;
    result.reserve(static_cast<qsizetype>(events.size()));
    for (PlacedEvent& placed : events)
        result.append(std::move(placed.event));
    return result;
}

QList<CalendarEvent> parse_unfolded(UnfoldedText feed, system_clock::time_point now, const QTimeZone& local_zone)
{
    try {
        // Feeds reach year 9999, past what nanosecond time points hold, so compare in seconds. For
        // whole-second ends, "after now" and "after now cut to the second" are the same test.
        return read_feed(feed, floor<seconds>(now), local_zone);
    } catch (const std::exception&) {
        // Only allocation can fail here; a feed too large to hold reads as empty.
        return {};
    }
}

} // namespace

QList<CalendarEvent> parse_ical_text(const QString& text, system_clock::time_point now, const QTimeZone& local_zone)
{
    return parse_unfolded(UnfoldedText(QStringView(text)), now, local_zone);
}

QList<CalendarEvent> parse_ical_utf8(const QByteArray& bytes, system_clock::time_point now, const QTimeZone& local_zone)
{
    return parse_unfolded(UnfoldedText(QByteArrayView(bytes)), now, local_zone);
}
