#include "ui/monitor_form.h"

#include "calendar/calendar_fetch_thread.h"
#include "overlay/zone_table.h"
#include "settings/value_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

using nlohmann::ordered_json;

namespace {

const ordered_json& default_of(const char* key)
{
    return DEFAULT_MONITOR_SETTINGS.at(key);
}

QString text_of(const MonitorSettings& record, const char* key)
{
    return read_text(record, key, read_text(default_of(key)));
}

bool flag_of(const MonitorSettings& record, const char* key)
{
    return read_flag(record, key, default_of(key).get<bool>());
}

int clamped_int(long long n)
{
    return static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A spin box's value: a whole number as stored (fractions cut), else the default.
int whole_of(const MonitorSettings& record, const char* key)
{
    const ordered_json* stored = find_value(record, key);
    std::optional<long long> n = stored ? read_whole_number(*stored) : std::nullopt;
    return clamped_int(n.value_or(default_of(key).get<long long>()));
}

// A stepper's value: any stored number, fractions kept, else `missing`.
double number_of(const ordered_json& record, const char* key, double missing)
{
    const ordered_json* stored = find_value(record, key);
    return stored ? read_number(*stored).value_or(missing) : missing;
}

ordered_json json_number(double value)
{
    // A whole number goes back as an integer, as it came, so the file keeps "5", not "5.0".
    if (std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return static_cast<long long>(value);
    return value;
}

bool is_known_zone(const QString& id)
{
    const std::string utf8 = id.toStdString();
    return std::any_of(TIMEZONES.begin(), TIMEZONES.end(),
                       [&](const ZoneChoice& zone) { return zone.zone_id == std::string_view(utf8); });
}

ClockForm read_clock(const ordered_json& entry, qsizetype position)
{
    ClockForm clock;
    const ordered_json* label = find_value(entry, "label");
    clock.label = label ? read_text(*label) : QStringLiteral("時計%1").arg(position + 1);
    clock.timezone = read_text(entry, "timezone", QStringLiteral("local"));
    if (!is_known_zone(clock.timezone))
        clock.timezone = QStringLiteral("local");
    clock.offset_hours = number_of(entry, "offset_hours", 0);
    clock.show_date = read_flag(entry, "show_date", true);
    return clock;
}

AlertForm read_alert(const ordered_json& entry)
{
    const ordered_json* stored = find_value(entry, "threshold_sec");
    const long long seconds = (stored ? read_whole_number(*stored) : std::nullopt).value_or(60);
    return AlertForm{seconds, read_text(entry, "color", QStringLiteral("#ff0000")), read_flag(entry, "bold", false)};
}

} // namespace

MonitorSettings panel_record(const MonitorSettings& record)
{
    MonitorSettings own = record.is_object() ? record : MonitorSettings::object();
    const ordered_json* clocks = find_value(own, "clocks");
    if (!clocks || !clocks->is_array() || clocks->empty())
        own["clocks"] = default_of("clocks");
    return own;
}

QList<ClockForm> read_clocks(const MonitorSettings& record)
{
    QList<ClockForm> clocks;
    const ordered_json* stored = find_value(record, "clocks");
    if (stored && stored->is_array()) {
        for (const ordered_json& entry : *stored)
            clocks.append(read_clock(entry, clocks.size()));
    }
    return clocks;
}

ordered_json clocks_json(const QList<ClockForm>& clocks)
{
    ordered_json list = ordered_json::array();
    for (const ClockForm& clock : clocks) {
        list.push_back(ordered_json{{"label", clock.label.trimmed().toStdString()},
                                    {"timezone", clock.timezone.toStdString()},
                                    {"offset_hours", json_number(clock.offset_hours)},
                                    {"show_date", clock.show_date}});
    }
    return list;
}

QString stored_color(const MonitorSettings& record, const char* key)
{
    return text_of(record, key);
}

MonitorForm read_monitor_form(const MonitorSettings& record)
{
    MonitorForm form;
    form.clocks = read_clocks(record);
    form.show_seconds = flag_of(record, "show_seconds");
    form.use_24hour = flag_of(record, "use_24hour");
    form.line_break = flag_of(record, "line_break");
    form.swap_date_time = flag_of(record, "swap_date_time");
    form.separator = text_of(record, "separator");
    form.date_format = text_of(record, "date_format");
    form.day_format = text_of(record, "day_format");
    form.position = text_of(record, "position");
    form.text_alignment = text_of(record, "text_alignment");
    form.margin_x = whole_of(record, "margin_x");
    form.margin_y = whole_of(record, "margin_y");
    form.font_size = whole_of(record, "font_size");
    form.font_bold = flag_of(record, "font_bold");
    form.text_color = stored_color(record, "text_color");
    form.bg_color = stored_color(record, "bg_color");
    form.bg_opacity = whole_of(record, "bg_opacity");
    form.padding = whole_of(record, "padding");
    form.border_radius = whole_of(record, "border_radius");
    form.enable_countdown = flag_of(record, "enable_countdown");
    // The fetcher's own reading, so the field shows the feed that is fetched.
    form.ical_url = feed_url(record);
    form.ical_interval = number_of(record, "ical_interval", default_of("ical_interval").get<double>());
    form.countdown_position
        = text_of(record, "countdown_position") == QLatin1String("top") ? QStringLiteral("top") : QStringLiteral("bottom");
    form.countdown_max_items = whole_of(record, "countdown_max_items");
    form.countdown_font_size = whole_of(record, "countdown_font_size");
    form.countdown_default_color = stored_color(record, "countdown_default_color");
    form.countdown_default_bold = flag_of(record, "countdown_default_bold");
    form.countdown_fmt = text_of(record, "countdown_fmt");
    form.inprogress_fmt = text_of(record, "inprogress_fmt");
    form.inprogress_color = stored_color(record, "inprogress_color");
    form.inprogress_bold = flag_of(record, "inprogress_bold");
    // Unlike a display without a record, a record without alerts has none.
    const ordered_json* alerts = find_value(record, "countdown_alerts");
    if (alerts && alerts->is_array()) {
        for (const ordered_json& entry : *alerts)
            form.countdown_alerts.append(read_alert(entry));
    }
    return form;
}

MonitorSettings write_monitor_form(const MonitorForm& form)
{
    ordered_json alerts = ordered_json::array();
    for (const AlertForm& alert : form.countdown_alerts) {
        alerts.push_back(ordered_json{{"threshold_sec", alert.threshold_sec},
                                      {"color", alert.color.toStdString()},
                                      {"bold", alert.bold}});
    }
    return MonitorSettings{
        {"clocks", clocks_json(form.clocks)},
        {"show_seconds", form.show_seconds},
        {"use_24hour", form.use_24hour},
        {"line_break", form.line_break},
        {"swap_date_time", form.swap_date_time},
        {"separator", form.separator.toStdString()},
        {"date_format", form.date_format.toStdString()},
        {"day_format", form.day_format.toStdString()},
        {"position", form.position.toStdString()},
        {"text_alignment", form.text_alignment.toStdString()},
        {"margin_x", form.margin_x},
        {"margin_y", form.margin_y},
        {"font_size", form.font_size},
        {"font_bold", form.font_bold},
        {"text_color", form.text_color.toStdString()},
        {"bg_color", form.bg_color.toStdString()},
        {"bg_opacity", form.bg_opacity},
        {"padding", form.padding},
        {"border_radius", form.border_radius},
        {"enable_countdown", form.enable_countdown},
        {"ical_url", form.ical_url.trimmed().toStdString()},
        {"ical_interval", json_number(form.ical_interval)},
        {"countdown_position", form.countdown_position.toStdString()},
        {"countdown_max_items", form.countdown_max_items},
        {"countdown_font_size", form.countdown_font_size},
        {"countdown_default_color", form.countdown_default_color.toStdString()},
        {"countdown_default_bold", form.countdown_default_bold},
        {"countdown_fmt", form.countdown_fmt.toStdString()},
        {"inprogress_fmt", form.inprogress_fmt.toStdString()},
        {"inprogress_color", form.inprogress_color.toStdString()},
        {"inprogress_bold", form.inprogress_bold},
        {"countdown_alerts", std::move(alerts)},
    };
}
