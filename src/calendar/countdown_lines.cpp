#include "calendar/countdown_lines.h"

#include "settings/diagnostics.h"
#include "settings/setting_keys.h"
#include "settings/value_readers.h"

#include <QStringBuilder>

#include <algorithm>
#include <charconv>
#include <exception>
#include <set>
#include <stdexcept>
#include <vector>

using nlohmann::ordered_json;

namespace {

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
    // A record without the key has no alerts: the default ones apply only where a record holds them.
    const ordered_json* list = stored_value(screen_settings, keys::COUNTDOWN_ALERTS);
    if (!list)
        return alerts;
    if (!list->is_array())
        fail("countdown_alerts is not a list");
    alerts.reserve(list->size());
    for (const ordered_json& alert : *list) {
        const ordered_json* threshold = stored_value(alert, keys::THRESHOLD_SEC);
        if (!threshold)
            fail("alert without threshold_sec");
        // Booleans are not numbers in the settings file, and a text cannot be compared with a number.
        if (!threshold->is_number())
            fail("alert threshold_sec is not a number");
        alerts.push_back({threshold->get<long double>(), &alert});
    }
    std::stable_sort(alerts.begin(), alerts.end(), [](const SortedAlert& a, const SortedAlert& b) {
        return a.threshold > b.threshold;
    });
    return alerts;
}

// Hours, minutes and seconds, each at least two digits; hours are not bounded.
QString time_left_text(long long seconds)
{
    char buffer[32];
    char* end = buffer;
    const long long hours = seconds / 3600;
    if (hours < 10)
        *end++ = '0';
    end = std::to_chars(end, buffer + sizeof buffer, hours).ptr;
    for (const long long part : {seconds % 3600 / 60, seconds % 60}) {
        *end++ = ':';
        *end++ = static_cast<char>('0' + part / 10);
        *end++ = static_cast<char>('0' + part % 10);
    }
    return QString::fromLatin1(buffer, end - buffer);
}

QLatin1String weight_declaration(bool bold)
{
    return bold ? QLatin1String("font-weight: bold;") : QLatin1String("font-weight: normal;");
}

QString build_lines(const MonitorSettings& screen_settings,
                    const QList<CalendarEvent>& events,
                    std::chrono::system_clock::time_point now)
{
    if (!screen_settings.is_object())
        fail("display settings are not a record");
    const std::vector<SortedAlert> alerts = sorted_alerts(screen_settings);

    // A size that cannot be read gives the default one; a count that cannot be read is an error.
    const long long font_size = read_or_default(read_positive_whole_number, screen_settings, keys::COUNTDOWN_FONT_SIZE);

    const std::optional<long long> max_items
        = read_whole_number(value_or_default(screen_settings, keys::COUNTDOWN_MAX_ITEMS));
    if (!max_items)
        fail("countdown_max_items is not a whole number");

    const QList<CalendarEvent> chosen = filter_next_events(events, *max_items, now);
    if (chosen.isEmpty())
        return {};

    const QString countdown_fmt = read_setting(screen_settings, keys::COUNTDOWN_FMT);
    const QString inprogress_fmt = read_setting(screen_settings, keys::INPROGRESS_FMT);
    const QString inprogress_color = read_setting(screen_settings, keys::INPROGRESS_COLOR);
    const bool inprogress_bold = read_setting(screen_settings, keys::INPROGRESS_BOLD);
    const QString default_color = read_setting(screen_settings, keys::COUNTDOWN_DEFAULT_COLOR);
    const bool default_bold = read_setting(screen_settings, keys::COUNTDOWN_DEFAULT_BOLD);
    const QString size_text = QString::number(font_size);

    const Instant instant = split(now);
    QString html;
    // Built once a second: each line is appended in one piece, without a temporary per part.
    html.reserve(chosen.size() * 160);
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
                const ordered_json* alert_color = stored_value(*alert.record, keys::COLOR);
                const ordered_json* alert_bold = stored_value(*alert.record, keys::BOLD);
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
        html += QLatin1String("<div style='color: ") % color % QLatin1String("; font-size: ") % size_text
                % QLatin1String("px; ") % weight_declaration(bold) % QLatin1Char(' ')
                % (i == 0 ? QLatin1String() : QLatin1String("margin-top: 6px;")) % QLatin1String(" line-height: 1.2;'>")
                % text % QLatin1String("</div>");
    }
    return html;
}

} // namespace

QList<CalendarEvent>
filter_next_events(const QList<CalendarEvent>& events, long long max_slots, std::chrono::system_clock::time_point now)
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

QString countdown_html(const MonitorSettings& screen_settings,
                       const QList<CalendarEvent>& events,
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
