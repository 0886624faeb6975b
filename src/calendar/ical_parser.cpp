#include "calendar/ical_parser.h"

#include "calendar/ical_time.h"
#include "settings/diagnostics.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace std::chrono;
using namespace Qt::Literals::StringLiterals;

constexpr QStringView BEGIN_MARKER = u"BEGIN:VEVENT";
constexpr QStringView END_MARKER = u"END:VEVENT";
constexpr QStringView UNTITLED = u"（予定）";
constexpr seconds DEFAULT_LENGTH = hours{1};

bool is_line_end(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Maps CR LF and lone CR to LF and drops every LF followed by a blank or tab, together with
// that one character, in a single pass: chained QString::replace calls are far too slow on
// feeds of a hundred megabytes.
QString normalise_lines(QStringView text)
{
    const char16_t* in = text.utf16();
    const qsizetype size = text.size();
    QString result(size, Qt::Uninitialized);
    char16_t* const out_begin = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = out_begin;

    qsizetype i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Copy eight characters at a time while none of them ends a line. The output never runs
        // ahead of the input, so the full-width store stays inside the buffer.
        const __m128i cr = _mm_set1_epi16(u'\r');
        const __m128i lf = _mm_set1_epi16(u'\n');
        while (size - i >= 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
            if (mask != 0) {
                const int plain = __builtin_ctz(static_cast<unsigned>(mask)) / 2;
                out += plain;
                i += plain;
                break;
            }
            out += 8;
            i += 8;
        }
        if (i >= size)
            break;
#endif
        const char16_t c = in[i];
        if (!is_line_end(c)) {
            *out++ = c;
            ++i;
            continue;
        }
        const qsizetype next = i + ((c == u'\r' && i + 1 < size && in[i + 1] == u'\n') ? 2 : 1);
        if (next < size && (in[next] == u' ' || in[next] == u'\t')) {
            i = next + 1; // a folded line: the line end and one blank go
            continue;
        }
        *out++ = u'\n';
        i = next;
    }
    result.resize(out - out_begin);
    return result;
}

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
    const auto matches_at = [&](qsizetype at) {
        return std::equal(want + 1, want + length - 1, text + at + 1);
    };

    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi16(static_cast<short>(first));
    const __m128i lasts = _mm_set1_epi16(static_cast<short>(last));
    while (i + 7 <= last_start) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + length - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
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
    QStringView value;      // the rest of the line after the colon, untrimmed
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

QString read_title(QStringView block)
{
    const std::optional<Property> summary = find_property(block, u"SUMMARY");
    if (!summary)
        return UNTITLED.toString();
    QString title = summary->value.trimmed().toString();
    if (title.contains(u'\\')) {
        // In this order: a doubled backslash before n therefore ends as a blank.
        title.replace(u"\\,"_s, u","_s);
        title.replace(u"\\;"_s, u";"_s);
        title.replace(u"\\\\"_s, u"\\"_s);
        title.replace(u"\\n"_s, u" "_s);
    }
    return title;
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
        return invalid(property, u"day %1 is out of range for %2-%3"_s.arg(d)
                                     .arg(y, 4, 10, QChar(u'0'))
                                     .arg(mo, 2, 10, QChar(u'0')));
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

QList<CalendarEvent> read_feed(QStringView feed, sys_seconds now, const QTimeZone& local_zone)
{
    IcalTimeResolver zones(local_zone);
    QList<CalendarEvent> events;
    qsizetype from = 0;
    while (true) {
        const qsizetype begin = find_text(feed, from, BEGIN_MARKER);
        if (begin < 0)
            break;
        const qsizetype body = begin + BEGIN_MARKER.size();
        const qsizetype end = find_text(feed, body, END_MARKER);
        if (end < 0)
            break; // no later block can be closed either
        from = end + END_MARKER.size();

        try {
            BlockReading reading = read_block(feed.mid(body, end - body), now, zones);
            if (reading.event)
                events.append(std::move(*reading.event));
            else if (!reading.error.isEmpty())
                print_diagnostic(u"Parse VEVENT error: "_s + reading.error);
        } catch (const std::exception& error) {
            print_diagnostic(u"Parse VEVENT error: "_s + QString::fromLocal8Bit(error.what()));
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return events;
}

} // namespace

QList<CalendarEvent> parse_ical_text(const QString& text, system_clock::time_point now, const QTimeZone& local_zone)
{
    try {
        // Feeds reach year 9999, past what nanosecond time points hold, so compare in seconds. For
        // whole-second ends, "after now" and "after now cut to the second" are the same test.
        return read_feed(normalise_lines(text), floor<seconds>(now), local_zone);
    } catch (const std::exception&) {
        // Only allocation can fail here; a feed too large to hold reads as empty.
        return {};
    }
}
