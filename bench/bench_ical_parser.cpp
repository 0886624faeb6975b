// Times UTF-8 decoding and iCal parsing of generated feeds of 1,000 to 100,000 events, in one
// process: the decoder alone, the parse of decoded text, and the parse of the bytes (the path of
// a download, which decodes as it goes).

#include "calendar/ical_parser.h"
#include "calendar/utf8_decode.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono;

// An odd count makes the median a time that was really measured, the third of five.
constexpr int ROUNDS = 5;

// Folds a content line at 75 octets the way exporters do, without splitting a UTF-8 character.
void append_folded(QByteArray& feed, const QByteArray& line)
{
    qsizetype start = 0;
    // Only a longer line is folded, so one of exactly 75 octets stays whole. A 200-octet ASCII
    // line becomes pieces of 75, 74 and 51.
    qsizetype limit = 75;
    while (line.size() - start > limit) {
        qsizetype cut = start + limit;
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its lead byte.
        // A three-byte character at offsets 74 to 76 moves the cut from 75 to 74. Valid UTF-8
        // needs at most three steps back, so each pass still advances.
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        feed += line.mid(start, cut - start);
        feed += "\r\n ";
        start = cut;
        // The space that opens a continuation line counts towards its 75 octets, which leaves 74
        // for content.
        limit = 74;
    }
    feed += line.mid(start);
    feed += "\r\n";
}

// About 1.1 kB per event: Tokyo and UTC times, a long folded description, an alarm, and one
// all-day event in ten. Every timed event lies after `first_day` so all of them are returned.
QByteArray make_feed(int events, sys_days first_day)
{
    QByteArray feed = "BEGIN:VCALENDAR\r\nPRODID:-//Bench//Feed 1.0//EN\r\nVERSION:2.0\r\nCALSCALE:GREGORIAN\r\n"
                      "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0900\r\n"
                      "TZOFFSETTO:+0900\r\nTZNAME:JST\r\nDTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // Reserving up front spares repeated growth and copying of a buffer that passes 100 MB for the
    // largest feed. The cast comes first so that the product is computed in qsizetype.
    feed.reserve(static_cast<qsizetype>(events) * 1150 + 1024);
    for (int i = 0; i < events; ++i) {
        // The dates repeat after 3650 days, so the largest feed puts 27 or 28 events on each day
        // instead of running centuries ahead.
        const year_month_day date{first_day + days{i % 3650}};
        const QByteArray ymd = QByteArray::number(static_cast<int>(date.year())).rightJustified(4, '0')
                               + QByteArray::number(static_cast<unsigned>(date.month())).rightJustified(2, '0')
                               + QByteArray::number(static_cast<unsigned>(date.day())).rightJustified(2, '0');
        // Hours run from 08 to 17, and the ends below change only the minutes, so no timed event
        // crosses midnight in its own zone.
        const QByteArray hour = QByteArray::number(8 + i % 10).rightJustified(2, '0');
        feed += "BEGIN:VEVENT\r\n";
        // The all-day test comes first, so event 9 is all-day although 9 is also a multiple of 3.
        // Of every 30 events, 3 are all-day, 9 are in UTC and 18 are in Tokyo time.
        if (i % 10 == 9) {
            feed += "DTSTART;VALUE=DATE:" + ymd + "\r\nDTEND;VALUE=DATE:" + ymd + "\r\n";
        } else if (i % 3 == 0) {
            feed += "DTSTART:" + ymd + "T" + hour + "0000Z\r\nDTEND:" + ymd + "T" + hour + "3000Z\r\n";
        } else {
            feed += "DTSTART;TZID=Asia/Tokyo:" + ymd + "T" + hour + "0000\r\n";
            feed += "DTEND;TZID=Asia/Tokyo:" + ymd + "T" + hour + "4500\r\n";
        }
        feed += "DTSTAMP:20240101T000000Z\r\nUID:bench-" + QByteArray::number(i) + "-a1b2c3d4e5f6@example.com\r\n";
        feed += "CREATED:20231201T000000Z\r\nLAST-MODIFIED:20231215T093000Z\r\n";
        // The doubled backslashes leave iCal escapes such as \n and \, in the feed, so the parser
        // has unescaping to do as well as unfolding.
        append_folded(feed,
                      "DESCRIPTION:定例の打ち合わせです。議題は前日までに共有ドキュメントへ追記してください。\\n"
                      "Join online: https://meet.example.com/abc-defg-hij?pwd=0123456789abcdef\\n"
                      "Dial-in: +81 3-1234-5678 PIN 246 813 579#\\nAgenda:\\n- Status\\, risks\\n- Next steps");
        append_folded(feed,
                      "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE;"
                      "CN=Sato Hanako;X-NUM-GUESTS=0:mailto:hanako.sato@example.com");
        feed += "ORGANIZER;CN=Suzuki Taro:mailto:taro.suzuki@example.com\r\nCLASS:PUBLIC\r\nPRIORITY:5\r\n";
        append_folded(feed,
                      "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=OPT-PARTICIPANT;PARTSTAT=ACCEPTED;"
                      "CN=Takahashi Jiro;X-NUM-GUESTS=0:mailto:jiro.takahashi@example.com");
        // This line and the summary stay under 75 octets, so they go in without folding.
        feed += "LOCATION:本社 3F 会議室A\\, オンライン\r\nSEQUENCE:0\r\nSTATUS:CONFIRMED\r\n";
        feed += "SUMMARY;LANGUAGE=ja:週次定例 #" + QByteArray::number(i) + "\r\nTRANSP:OPAQUE\r\n";
        // The alarm sits inside the event and has a DESCRIPTION of its own, so the parser meets
        // the same property name at two levels.
        feed += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:This is an event reminder\r\n"
                "TRIGGER:-P0DT0H10M0S\r\nEND:VALARM\r\nEND:VEVENT\r\n";
    }
    feed += "END:VCALENDAR\r\n";
    return feed;
}

double milliseconds_since(steady_clock::time_point start)
{
    // The steady clock is not moved by adjustments of the system time.
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

// The vector is taken by value, so sorting leaves the caller's order alone. It must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    const sys_days today = floor<days>(system_clock::now());
    // The parse is as of midnight UTC today, while the feed starts tomorrow. Even the earliest
    // possible time, 08:00 in Tokyo tomorrow, is 23:00 UTC today and so still ahead.
    const system_clock::time_point now = today;
    const QTimeZone tokyo("Asia/Tokyo");
    std::printf("%8s %8s | %9s %8s | %10s %8s | %10s %8s | %7s\n",
                "events",
                "MB",
                "decode ms",
                "MB/s",
                "text ms",
                "MB/s",
                "bytes ms",
                "MB/s",
                "found");
    for (const int events : {1000, 10000, 100000}) {
        const QByteArray feed = make_feed(events, today + days{1});
        const double megabytes = static_cast<double>(feed.size()) / 1e6;
        std::vector<double> decode_times;
        std::vector<double> text_times;
        std::vector<double> bytes_times;
        qsizetype found = 0;
        for (int round = 0; round < ROUNDS; ++round) {
            steady_clock::time_point start = steady_clock::now();
            const QString text = decode_utf8_replacing(feed);
            decode_times.push_back(milliseconds_since(start));
            // The clock restarts after decoding, so this figure holds the parse alone.
            start = steady_clock::now();
            const QList<CalendarEvent> from_text = parse_ical_text(text, now, tokyo);
            text_times.push_back(milliseconds_since(start));
            start = steady_clock::now();
            const QList<CalendarEvent> from_bytes = parse_ical_utf8(feed, now, tokyo);
            bytes_times.push_back(milliseconds_since(start));
            // The comparison runs after the last reading and costs no measured time. A difference
            // ends the run with status 1, since times of unequal work could not be compared.
            if (from_bytes != from_text) {
                std::printf("the two paths disagree\n");
                return 1;
            }
            found = from_bytes.size();
        }
        const double decode = median(decode_times);
        const double text = median(text_times);
        const double bytes = median(bytes_times);
        std::printf("%8d %8.1f | %9.2f %8.0f | %10.2f %8.0f | %10.2f %8.0f | %7lld\n",
                    events,
                    megabytes,
                    decode,
                    megabytes / decode * 1000,
                    text,
                    megabytes / text * 1000,
                    bytes,
                    megabytes / bytes * 1000,
                    static_cast<long long>(found));
    }
    std::printf("median of %d rounds each; text ms is the parse of decoded text, bytes ms decode and parse\n", ROUNDS);
    return 0;
}
