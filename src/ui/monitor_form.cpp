#include "ui/monitor_form.h"

#include "calendar/feed_address.h"
#include "overlay/zone_table.h"
#include "settings/value_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

using nlohmann::ordered_json;

namespace {

template <typename Record, typename Key>
QString text_of(const Record& record, Key key)
{
    return read_text(value_or_default(record, key));
}

template <typename Record, typename Key>
bool flag_of(const Record& record, Key key)
{
    return read_flag(value_or_default(record, key));
}

// A spin box's value: a whole number as stored (fractions cut), else the default. The spin
// box clamps it into its range.
int whole_of(const MonitorSettings& record, MonitorKey key)
{
    const long long n = read_or_default(read_whole_number, record, key);
    return static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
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
    return std::any_of(TIMEZONES.begin(), TIMEZONES.end(), [&](const ZoneChoice& zone) {
        return zone.zone_id == std::string_view(utf8);
    });
}

ClockForm read_clock(const ClockEntry& entry, qsizetype position)
{
    ClockForm clock;
    // A clock without a label is named after its place in the list, so its row is not blank.
    const ordered_json* label = stored_value(entry, keys::LABEL);
    clock.label = label ? read_text(*label) : QStringLiteral("時計%1").arg(position + 1);
    clock.timezone = text_of(entry, keys::TIMEZONE);
    if (!is_known_zone(clock.timezone))
        clock.timezone = read_text(default_value(keys::TIMEZONE));
    clock.offset_hours = read_or_default(read_number, entry, keys::OFFSET_HOURS);
    clock.show_date = flag_of(entry, keys::SHOW_DATE);
    return clock;
}

AlertForm read_alert(const CountdownAlert& entry)
{
    // Alert keys have no stored default; a missing field reads as the row "＋ 条件を追加" adds.
    const ordered_json* threshold = stored_value(entry, keys::THRESHOLD_SEC);
    const ordered_json* color = stored_value(entry, keys::COLOR);
    const ordered_json* bold = stored_value(entry, keys::BOLD);
    return AlertForm{(threshold ? read_whole_number(*threshold) : std::nullopt).value_or(NEW_ALERT.threshold_sec),
                     color ? read_text(*color) : NEW_ALERT.color,
                     bold ? read_flag(*bold) : NEW_ALERT.bold};
}

} // namespace

MonitorSettings panel_record(const MonitorSettings& record)
{
    MonitorSettings own = record.is_object() ? record : MonitorSettings::object();
    const ordered_json* clocks = stored_value(own, keys::CLOCKS);
    if (!clocks || !clocks->is_array() || clocks->empty())
        set_value(own, keys::CLOCKS, default_value(keys::CLOCKS));
    return own;
}

QList<ClockForm> read_clocks(const MonitorSettings& record)
{
    QList<ClockForm> clocks;
    const ordered_json* stored = stored_value(record, keys::CLOCKS);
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
        ClockEntry entry = ordered_json::object();
        set_value(entry, keys::LABEL, clock.label.trimmed().toStdString());
        set_value(entry, keys::TIMEZONE, clock.timezone.toStdString());
        set_value(entry, keys::OFFSET_HOURS, json_number(clock.offset_hours));
        set_value(entry, keys::SHOW_DATE, clock.show_date);
        list.push_back(std::move(entry));
    }
    return list;
}

QString stored_color(const MonitorSettings& record, MonitorKey key)
{
    return text_of(record, key);
}

MonitorForm read_monitor_form(const MonitorSettings& record)
{
    MonitorForm form;
    form.clocks = read_clocks(record);
    form.show_seconds = flag_of(record, keys::SHOW_SECONDS);
    form.use_24hour = flag_of(record, keys::USE_24HOUR);
    form.line_break = flag_of(record, keys::LINE_BREAK);
    form.swap_date_time = flag_of(record, keys::SWAP_DATE_TIME);
    form.separator = text_of(record, keys::SEPARATOR);
    form.date_format = text_of(record, keys::DATE_FORMAT);
    form.day_format = text_of(record, keys::DAY_FORMAT);
    form.position = text_of(record, keys::POSITION);
    form.text_alignment = text_of(record, keys::TEXT_ALIGNMENT);
    form.margin_x = whole_of(record, keys::MARGIN_X);
    form.margin_y = whole_of(record, keys::MARGIN_Y);
    form.font_size = whole_of(record, keys::FONT_SIZE);
    form.font_bold = flag_of(record, keys::FONT_BOLD);
    form.text_color = stored_color(record, keys::TEXT_COLOR);
    form.bg_color = stored_color(record, keys::BG_COLOR);
    form.bg_opacity = whole_of(record, keys::BG_OPACITY);
    form.padding = whole_of(record, keys::PADDING);
    form.border_radius = whole_of(record, keys::BORDER_RADIUS);
    form.enable_countdown = flag_of(record, keys::ENABLE_COUNTDOWN);
    // The fetcher's own reading, so the field shows the feed that is fetched.
    form.ical_url = feed_url(record);
    form.ical_interval = read_or_default(read_number, record, keys::ICAL_INTERVAL);
    // Anything but "top" is below the clocks, as the overlay draws it.
    form.countdown_position = text_of(record, keys::COUNTDOWN_POSITION) == QLatin1String("top")
                                  ? QStringLiteral("top")
                                  : QStringLiteral("bottom");
    form.countdown_max_items = whole_of(record, keys::COUNTDOWN_MAX_ITEMS);
    form.countdown_font_size = whole_of(record, keys::COUNTDOWN_FONT_SIZE);
    form.countdown_default_color = stored_color(record, keys::COUNTDOWN_DEFAULT_COLOR);
    form.countdown_default_bold = flag_of(record, keys::COUNTDOWN_DEFAULT_BOLD);
    form.countdown_fmt = text_of(record, keys::COUNTDOWN_FMT);
    form.inprogress_fmt = text_of(record, keys::INPROGRESS_FMT);
    form.inprogress_color = stored_color(record, keys::INPROGRESS_COLOR);
    form.inprogress_bold = flag_of(record, keys::INPROGRESS_BOLD);
    // Unlike a display without a record, a record without alerts has none.
    const ordered_json* alerts = stored_value(record, keys::COUNTDOWN_ALERTS);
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
        CountdownAlert entry = ordered_json::object();
        set_value(entry, keys::THRESHOLD_SEC, alert.threshold_sec);
        set_value(entry, keys::COLOR, alert.color.toStdString());
        set_value(entry, keys::BOLD, alert.bold);
        alerts.push_back(std::move(entry));
    }
    MonitorSettings m = ordered_json::object();
    set_value(m, keys::CLOCKS, clocks_json(form.clocks));
    set_value(m, keys::SHOW_SECONDS, form.show_seconds);
    set_value(m, keys::USE_24HOUR, form.use_24hour);
    set_value(m, keys::LINE_BREAK, form.line_break);
    set_value(m, keys::SWAP_DATE_TIME, form.swap_date_time);
    set_value(m, keys::SEPARATOR, form.separator.toStdString());
    set_value(m, keys::DATE_FORMAT, form.date_format.toStdString());
    set_value(m, keys::DAY_FORMAT, form.day_format.toStdString());
    set_value(m, keys::POSITION, form.position.toStdString());
    set_value(m, keys::TEXT_ALIGNMENT, form.text_alignment.toStdString());
    set_value(m, keys::MARGIN_X, form.margin_x);
    set_value(m, keys::MARGIN_Y, form.margin_y);
    set_value(m, keys::FONT_SIZE, form.font_size);
    set_value(m, keys::FONT_BOLD, form.font_bold);
    set_value(m, keys::TEXT_COLOR, form.text_color.toStdString());
    set_value(m, keys::BG_COLOR, form.bg_color.toStdString());
    set_value(m, keys::BG_OPACITY, form.bg_opacity);
    set_value(m, keys::PADDING, form.padding);
    set_value(m, keys::BORDER_RADIUS, form.border_radius);
    set_value(m, keys::ENABLE_COUNTDOWN, form.enable_countdown);
    set_value(m, keys::ICAL_URL, form.ical_url.trimmed().toStdString());
    set_value(m, keys::ICAL_INTERVAL, json_number(form.ical_interval));
    set_value(m, keys::COUNTDOWN_POSITION, form.countdown_position.toStdString());
    set_value(m, keys::COUNTDOWN_MAX_ITEMS, form.countdown_max_items);
    set_value(m, keys::COUNTDOWN_FONT_SIZE, form.countdown_font_size);
    set_value(m, keys::COUNTDOWN_DEFAULT_COLOR, form.countdown_default_color.toStdString());
    set_value(m, keys::COUNTDOWN_DEFAULT_BOLD, form.countdown_default_bold);
    set_value(m, keys::COUNTDOWN_FMT, form.countdown_fmt.toStdString());
    set_value(m, keys::INPROGRESS_FMT, form.inprogress_fmt.toStdString());
    set_value(m, keys::INPROGRESS_COLOR, form.inprogress_color.toStdString());
    set_value(m, keys::INPROGRESS_BOLD, form.inprogress_bold);
    set_value(m, keys::COUNTDOWN_ALERTS, std::move(alerts));
    return m;
}
