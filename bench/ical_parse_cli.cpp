// Times one decode + parse of an iCal file in a fresh process and prints one JSON line, so the
// parser can be set beside other parsers (the file is read before the clock starts):
//   ical_parse_cli [--via-text | --decode | --qt-decode] [--at YYYY-MM-DD] FILE
// By default it times parse_ical_utf8, the path of a download. --via-text decodes the whole text
// first and parses that, --decode times the UTF-8 decoder alone, and --qt-decode a bare
// QString::fromUtf8 of the same bytes (the floor to compare with). --at parses as of that day
// instead of now, so that events of an older feed count as not ended.

#include "calendar/ical_parser.h"
#include "calendar/utf8_decode.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using namespace std::chrono;

enum class Mode
{
    Parse,
    ParseViaText,
    Decode,
    QtDecode
};

int usage()
{
    std::fprintf(stderr, "usage: ical_parse_cli [--via-text | --decode | --qt-decode] [--at YYYY-MM-DD] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Mode mode = Mode::Parse;
    system_clock::time_point now = system_clock::now();
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--via-text") == 0) {
            mode = Mode::ParseViaText;
        } else if (std::strcmp(argv[i], "--decode") == 0) {
            mode = Mode::Decode;
        } else if (std::strcmp(argv[i], "--qt-decode") == 0) {
            mode = Mode::QtDecode;
        } else if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) {
            const QDate day = QDate::fromString(QString::fromLocal8Bit(argv[++i]), Qt::ISODate);
            if (!day.isValid())
                return usage();
            now = system_clock::time_point{seconds{QDateTime(day, {}, Qt::UTC).toSecsSinceEpoch()}};
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (path == nullptr)
        return usage();

    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QTimeZone zone = QTimeZone::systemTimeZone();

    const steady_clock::time_point start = steady_clock::now();
    qsizetype count = 0;
    switch (mode) {
    case Mode::Parse: count = parse_ical_utf8(bytes, now, zone).size(); break;
    case Mode::ParseViaText: count = parse_ical_text(decode_utf8_replacing(bytes), now, zone).size(); break;
    case Mode::Decode: count = decode_utf8_replacing(bytes).size(); break;
    case Mode::QtDecode: count = QString::fromUtf8(bytes).size(); break;
    }
    const double total_ms = duration<double, std::milli>(steady_clock::now() - start).count();

    static constexpr const char* MODE_NAMES[] = {"parse", "parse-via-text", "decode", "qt-decode"};
    std::printf("{\"tool\":\"veltrino\",\"mode\":\"%s\",\"bytes\":%lld,\"%s\":%lld,\"total_ms\":%.3f}\n",
                MODE_NAMES[static_cast<int>(mode)],
                static_cast<long long>(bytes.size()),
                mode <= Mode::ParseViaText ? "events" : "units",
                static_cast<long long>(count),
                total_ms);
    return 0;
}
