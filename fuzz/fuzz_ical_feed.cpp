// Feed bytes -> UTF-8 decoder -> iCal parser: never a crash, the same events from the bytes as
// from their decoded text, and only events that have not ended, sorted by start.
#include "calendar/ical_parser.h"
#include "calendar/utf8_decode.h"
#include "fuzz_support.h"

#include <QByteArray>
#include <QTimeZone>

#include <cstdint>

using namespace std::chrono;

namespace {

// 2024-01-01 00:00 UTC: most events of the fixture feeds lie ahead of it.
const system_clock::time_point NOW = sys_seconds{seconds{1'704'067'200}};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_diagnostics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QTimeZone tokyo("Asia/Tokyo");
    // The worker's path, from the bytes; the decoded text must read the same.
    const QList<CalendarEvent> events = parse_ical_utf8(bytes, NOW, tokyo);
    if (parse_ical_text(decode_utf8_replacing(bytes), NOW, tokyo) != events)
        fail_check("the bytes and their decoded text read differently");
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].end <= floor<seconds>(NOW))
            fail_check("an event that has ended was returned");
        if (i > 0 && events[i].start < events[i - 1].start)
            fail_check("events are not sorted by start");
    }
    return 0;
}
