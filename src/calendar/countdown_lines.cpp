#include "calendar/countdown_lines.h"

#include "settings/diagnostics.h"
#include "settings/value_readers.h"

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>
#include <vector>

using nlohmann::ordered_json;

namespace {

const QString DEFAULT_COUNTDOWN_FMT = QStringLiteral("次の「{schedule}」まで あと {countdown}");
const QString DEFAULT_INPROGRESS_FMT = QStringLiteral("「{schedule}」進行中");
constexpr int DEFAULT_COUNTDOWN_FONT_SIZE = 16;
constexpr long long DEFAULT_MAX_ITEMS = 3;

struct SortedAlert
{
    // long double holds every 64-bit integer exactly, so whole and fractional thresholds compare right.
    long double threshold;
    const ordered_json* record;
};

// `now` split into whole seconds and whether a fraction follows. Event instants are compared in
// seconds: converting them to `now`'s nanoseconds would overflow for dates past the year 2262.
struct Instant
{
    std::chrono::sys_seconds whole;
    bool has_fraction;
};

Instant split(std::chrono::system_clock::time_point now)
{
    const auto whole = std::chrono::floor<std::chrono::seconds>(now);
    return {whole, now != whole};
}

// start <= now and end <= now, exactly, for whole-second instants.
bool at_or_before(std::chrono::sys_seconds t, const Instant& now)
{
    return t <= now.whole;
}

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

std::vector<SortedAlert> sorted_alerts(const MonitorSettings& screen_settings)
{
    std::vector<SortedAlert> alerts;
    const ordered_json* list = find_value(screen_settings, "countdown_alerts");
    if (!list)
        return alerts;
    if (!list->is_array())
        fail("countdown_alerts is not a list");
    alerts.reserve(list->size());
    for (const ordered_json& alert : *list) {
        const ordered_json* threshold = find_value(alert, "threshold_sec");
        if (!threshold)
            fail("alert without threshold_sec");
        // Booleans are not numbers in the settings file, and a text cannot be compared with a number.
        if (!threshold->is_number())
            fail("alert threshold_sec is not a number");
        alerts.push_back({threshold->get<long double>(), &alert});
    }
    std::stable_sort(alerts.begin(), alerts.end(),
                     [](const SortedAlert& a, const SortedAlert& b) { return a.threshold > b.threshold; });
    return alerts;
}

QString two_digits(long long n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString time_left_text(long long seconds)
{
    return two_digits(seconds / 3600) + QLatin1Char(':') + two_digits(seconds % 3600 / 60) + QLatin1Char(':')
        + two_digits(seconds % 60);
}

QString weight_declaration(bool bold)
{
    return bold ? QStringLiteral("font-weight: bold;") : QStringLiteral("font-weight: normal;");
}

QString build_lines(const MonitorSettings& screen_settings, const QList<CalendarEvent>& events,
                    std::chrono::system_clock::time_point now)
{
    if (!screen_settings.is_object())
        fail("display settings are not a record");
    const std::vector<SortedAlert> alerts = sorted_alerts(screen_settings);

    long long font_size = DEFAULT_COUNTDOWN_FONT_SIZE;
    if (const ordered_json* v = find_value(screen_settings, "countdown_font_size")) {
        const std::optional<long long> n = read_whole_number(*v);
        if (n && *n > 0)
            font_size = *n;
    }

    long long max_items = DEFAULT_MAX_ITEMS;
    if (const ordered_json* v = find_value(screen_settings, "countdown_max_items")) {
        const std::optional<long long> n = read_whole_number(*v);
        if (!n)
            fail("countdown_max_items is not a whole number");
        max_items = *n;
    }

    const QList<CalendarEvent> chosen = filter_next_events(events, max_items, now);
    if (chosen.isEmpty())
        return {};

    const QString countdown_fmt = read_text(screen_settings, "countdown_fmt", DEFAULT_COUNTDOWN_FMT);
    const QString inprogress_fmt = read_text(screen_settings, "inprogress_fmt", DEFAULT_INPROGRESS_FMT);
    const QString inprogress_color = read_text(screen_settings, "inprogress_color", QStringLiteral("#10b981"));
    const bool inprogress_bold = read_flag(screen_settings, "inprogress_bold", false);
    const QString default_color = read_text(screen_settings, "countdown_default_color", QStringLiteral("#aaaaaa"));
    const bool default_bold = read_flag(screen_settings, "countdown_default_bold", false);
    const QString size_text = QString::number(font_size);

    const Instant instant = split(now);
    QString html;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const CalendarEvent& event = chosen[i];
        const QString title = escape_html(event.title);
        QString text;
        QString color;
        bool bold = false;
        if (at_or_before(event.start, instant)) {
            text = inprogress_fmt;
            text.replace(QLatin1String("{schedule}"), title)
                .replace(QLatin1String("{countdown}"), QLatin1String("00:00:00"));
            color = inprogress_color;
            bold = inprogress_bold;
        } else {
            // Whole seconds left, the fraction dropped.
            const long long left = (event.start - instant.whole).count() - (instant.has_fraction ? 1 : 0);
            color = default_color;
            bold = default_bold;
            for (const SortedAlert& alert : alerts) {
                if (static_cast<long double>(left) > alert.threshold)
                    continue;
                const ordered_json* alert_color = find_value(*alert.record, "color");
                const ordered_json* alert_bold = find_value(*alert.record, "bold");
                if (!alert_color)
                    fail("alert without color");
                if (!alert_bold)
                    fail("alert without bold");
                color = read_text(*alert_color);
                bold = read_flag(*alert_bold);
            }
            text = countdown_fmt;
            text.replace(QLatin1String("{schedule}"), title)
                .replace(QLatin1String("{countdown}"), time_left_text(left));
        }
        html += QLatin1String("<div style='color: ") + color + QLatin1String("; font-size: ") + size_text
            + QLatin1String("px; ") + weight_declaration(bold) + QLatin1Char(' ')
            + (i == 0 ? QString() : QStringLiteral("margin-top: 6px;")) + QLatin1String(" line-height: 1.2;'>") + text
            + QLatin1String("</div>");
    }
    return html;
}

} // namespace

QList<CalendarEvent> filter_next_events(const QList<CalendarEvent>& events, long long max_slots,
                                        std::chrono::system_clock::time_point now)
{
    const Instant instant = split(now);
    QList<CalendarEvent> taken;
    std::set<std::chrono::sys_seconds> admitted_starts;
    for (const CalendarEvent& event : events) {
        if (at_or_before(event.end, instant))
            continue;
        if (!admitted_starts.contains(event.start)) {
            if (static_cast<long long>(admitted_starts.size()) >= max_slots)
                break;
            admitted_starts.insert(event.start);
        }
        taken.append(event);
    }
    return taken;
}

QString countdown_html(const MonitorSettings& screen_settings, const QList<CalendarEvent>& events,
                       std::chrono::system_clock::time_point now)
{
    try {
        return build_lines(screen_settings, events, now);
    } catch (const std::exception& e) {
        print_diagnostic(QStringLiteral("Countdown HTML rendering error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        print_diagnostic(QStringLiteral("Countdown HTML rendering error: unknown error"));
    }
    return {};
}
