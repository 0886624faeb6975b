// A fuzzed settings file -> clock text and countdown lines of every display it holds, as given
// and laid over the defaults: never a crash or a hang, and the chosen events keep their promise.
// Optional members set what the program would take from elsewhere: "fuzz_now" and
// "fuzz_offset" (seconds), "fuzz_hover", "fuzz_slots" and "fuzz_events" ([title, start, end]).
#include "calendar/countdown_lines.h"
#include "fuzz_support.h"
#include "overlay/clock_text.h"
#include "settings/json_format.h"
#include "settings/value_readers.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>

using namespace std::chrono;
using nlohmann::ordered_json;

namespace {

// The system clock and the parser stay within these.
constexpr long long EARLIEST = -62'135'596'800; // 0001-01-01
constexpr long long LATEST = 253'402'300'799; // 9999-12-31 23:59:59
constexpr long long NOW_EARLIEST = 0; // 1970
constexpr long long NOW_LATEST = 7'258'118'400; // 2200
// Fourteen hours is the furthest that civil time runs from UTC.
constexpr long long MOST_OFFSET = 14 * 3600;

// A member that is missing or not a whole number gives the fallback, and the result is clamped
// either way. For "fuzz_slots", 5000 becomes 1000 and a text becomes 3.
long long
read_clamped(const ordered_json& record, std::string_view key, long long fallback, long long low, long long high)
{
    const ordered_json* value = find_value(record, key);
    const std::optional<long long> number = value ? read_whole_number(*value) : std::nullopt;
    return std::clamp(number.value_or(fallback), low, high);
}

QList<CalendarEvent> read_events(const ordered_json& record, sys_seconds now)
{
    QList<CalendarEvent> events;
    const ordered_json* list = find_value(record, "fuzz_events");
    // A member that is no array gives the built-in events, but an empty array is taken as it
    // stands and means no events.
    if (!list || !list->is_array()) {
        // Running, next up, soon, and long past.
        events = {{QStringLiteral("running"), now - hours{1}, now + minutes{5}},
                  {QStringLiteral("<soon> & \"quoted\""), now + minutes{10}, now + hours{1}},
                  {QStringLiteral("same start"), now + minutes{10}, now + hours{2}},
                  {QStringLiteral("later"), now + hours{30}, now + hours{31}},
                  {QStringLiteral("ended"), now - hours{3}, now - hours{2}}};
        return events;
    }
    for (const ordered_json& entry : *list) {
        // The size is checked before entries 0 to 2 are read, because indexing a constant JSON
        // array past its end is undefined.
        if (!entry.is_array() || entry.size() != 3)
            continue;
        // An unreadable instant becomes 0, and others are held within the range of years above.
        // Start and end are not compared, so an event may end before it starts.
        const auto instant = [](const ordered_json& value) {
            return sys_seconds{seconds{std::clamp(read_whole_number(value).value_or(0), EARLIEST, LATEST)}};
        };
        events.append({read_text(entry[0]), instant(entry[1]), instant(entry[2])});
    }
    // Events from the input are put in start order, and a stable sort keeps those with equal
    // starts in the order given.
    std::stable_sort(
        events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return events;
}

// The limit counts different start instants, not events: four chosen events, two of them starting
// together, fit a slot_count of 3.
void check_chosen(const QList<CalendarEvent>& events, long long slot_count, sys_seconds now)
{
    const QList<CalendarEvent> chosen = filter_next_events(events, slot_count, now);
    std::set<sys_seconds> starts;
    qsizetype from = 0;
    for (const CalendarEvent& event : chosen) {
        if (event.end <= now)
            fail_check("an ended event was chosen");
        starts.insert(event.start);
        // In the given order, each one of the given events.
        const auto it = std::find(events.begin() + from, events.end(), event);
        if (it == events.end())
            fail_check("a chosen event is not one of the given ones, in order");
        // The next search begins after this match, so a wrong order is noticed, and an event
        // chosen twice must also have been given twice.
        from = (it - events.begin()) + 1;
    }
    // A negative slot_count is treated as zero, which allows no event at all.
    if (static_cast<long long>(starts.size()) > std::max(slot_count, 0LL))
        fail_check("more start instants than slot_count");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_diagnostics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Read as the program reads its file, nesting limit included.
    const std::optional<ordered_json> object
        = parse_settings_object(std::string_view(reinterpret_cast<const char*>(data), size));
    // Input that does not read as a settings object is skipped, not counted as a failure.
    if (!object)
        return 0;
    const ordered_json& raw = *object;
    // The same object serves as the program's settings without any defaults laid under it, so the
    // composition has to cope with missing and mistyped members.
    const AppSettings app(raw);
    const sys_seconds now{seconds{read_clamped(raw, "fuzz_now", 1'704'067'200, NOW_EARLIEST, NOW_LATEST)}};
    const seconds offset{read_clamped(raw, "fuzz_offset", 9 * 3600, -MOST_OFFSET, MOST_OFFSET)};
    const ordered_json* hover = find_value(raw, "fuzz_hover");
    const bool hovering = hover && read_flag(*hover);
    // The range starts below zero so that zero and negative limits are tried too.
    const long long slot_count = read_clamped(raw, "fuzz_slots", 3, -5, 1000);
    const QList<CalendarEvent> events = read_events(raw, now);
    // The zone rules are built once and shared by all inputs, which keeps each run short.
    static const TableZoneRules zones;
    check_chosen(events, slot_count, now);

    // The default record is always present, so input without monitors still composes a text.
    QList<MonitorSettings> displays{DEFAULT_MONITOR_SETTINGS};
    if (const ordered_json* monitors = find_value(raw, "monitors"); monitors && monitors->is_object()) {
        for (const auto& [key, record] : monitors->items()) {
            // Each record goes in as given, even when it is not an object. Two objects and a
            // number make six displays with the default: one, twice two, and one.
            displays.append(record);
            if (record.is_object()) {
                MonitorSettings laid_over = DEFAULT_MONITOR_SETTINGS;
                // update() replaces whole top-level members, so a record's "clocks" takes the
                // place of the default list and is not merged with it.
                laid_over.update(record);
                displays.append(laid_over);
            }
        }
    }
    for (const MonitorSettings& display : displays) {
        const ClockTextResult text = compose_final_html(display, hovering, app, now, offset, zones, events);
        // An error and a text exclude each other. An error by itself is an accepted outcome for a
        // fuzzed record.
        if (!text.error.isEmpty() && !text.html.isEmpty())
            fail_check("clock text came with an error");
        // The result is dropped, since this call is only checked for returning without a crash or
        // a hang.
        countdown_html(display, events, now);
    }
    return 0;
}
