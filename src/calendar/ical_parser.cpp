#include "calendar/ical_parser.h"

#include "calendar/ical_time.h"
#include "calendar/unfolded_text.h"
#include "calendar/vector_paths.h"
#include "settings/diagnostics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>
#include <limits>
#include <optional>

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

// The outcome of reading DTSTART or DTEND: nothing usable, an instant, or an impossible date.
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
    QString error;
};

TimeReading invalid(QStringView property, const QString& what)
{
    return {TimeReading::Kind::Invalid, {}, property.toString() + u' ' + what};
}

// Joins the value's digit runs and reads the first 14 as Y M D h m s, then applies the zone.
TimeReading read_time(QStringView property, const Property& found, bool needs_time, IcalTimeResolver& zones)
{
    const QStringView value = found.value.trimmed();
    if (needs_time && !value.contains(u'T'))
        return {};

    std::array<int, 14> digits{};
    std::size_t count = 0;
    for (const QChar c : value) {
        if (c >= u'0' && c <= u'9') {
            digits[count++] = c.unicode() - u'0';
            if (count == digits.size())
                break;
        }
    }
    if (count < digits.size())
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
    return {TimeReading::Kind::Instant, zones.to_utc(wall, value, found.parameters), {}};
}

// Reads one block; an impossible date gives an error text instead of an event.
struct BlockReading
{
    std::optional<CalendarEvent> event;
    QString error;
};

BlockReading read_block(QStringView block, sys_seconds now, IcalTimeResolver& zones)
{
    const std::optional<Property> start_property = find_property(block, u"DTSTART");
    if (!start_property)
        return {};
    const TimeReading start = read_time(u"DTSTART", *start_property, true, zones);
    if (start.kind == TimeReading::Kind::Invalid)
        return {std::nullopt, start.error};
    if (start.kind == TimeReading::Kind::Unusable)
        return {};

    sys_seconds end = start.instant + DEFAULT_LENGTH;
    if (const std::optional<Property> end_property = find_property(block, u"DTEND")) {
        const TimeReading reading = read_time(u"DTEND", *end_property, false, zones);
        if (reading.kind == TimeReading::Kind::Invalid)
            return {std::nullopt, reading.error};
        if (reading.kind == TimeReading::Kind::Instant)
            end = reading.instant; // may lie before the start; taken as given
    }
    if (end <= now)
        return {};
    // Read last: most blocks of a long feed have ended, and their titles are never needed.
    return {CalendarEvent{read_title(block), start.instant, end}, {}};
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

QList<CalendarEvent> read_feed(UnfoldedText& feed, sys_seconds now, const QTimeZone& local_zone)
{
    IcalTimeResolver zones(local_zone);
    QList<CalendarEvent> events;
    qsizetype from = 0;
    while (true) {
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
            if (reading.event)
                events.append(std::move(*reading.event));
            else if (!reading.error.isEmpty())
                print_diagnostic(u"Parse VEVENT error: "_s + reading.error);
        } catch (const std::exception& error) {
            print_diagnostic(u"Parse VEVENT error: "_s + QString::fromLocal8Bit(error.what()));
        }
    }
    std::stable_sort(
        events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return events;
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
