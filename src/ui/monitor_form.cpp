/*
 * Turns the clock and alert lists of a display's JSON record into plain row values and back.
 * Reading forgives bad data: a list that is missing or not an array gives no rows, and gaps inside
 * an entry are filled one field at a time. Writing builds new arrays from the rows alone, so an
 * entry's other keys are not carried over. A panel passes its record through panel_record() first,
 * which guarantees a clock list with something in it.
 */
#include "ui/monitor_form.h"

#include "overlay/zone_table.h"
#include "settings/value_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

using nlohmann::ordered_json;

namespace {

bool is_known_zone(const QString& id)
{
    // Kept in a named string because the view in the lambda points into its buffer.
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
    // `position` counts from zero, so a third clock without a label becomes 時計3. From then on the
    // name is ordinary text, and clocks_json() writes it back like a typed one.
    clock.label = label ? read_text(*label) : QStringLiteral("時計%1").arg(position + 1);
    clock.timezone = read_setting(entry, keys::TIMEZONE);
    // An id outside the table is replaced here, so the next write stores the default zone in its
    // place.
    if (!is_known_zone(clock.timezone))
        clock.timezone = read_text(default_value(keys::TIMEZONE));
    clock.offset_hours = read_setting(entry, keys::OFFSET_HOURS);
    clock.show_date = read_setting(entry, keys::SHOW_DATE);
    return clock;
}

AlertForm read_alert(const CountdownAlert& entry)
{
    // Alert keys have no stored default; a missing field reads as the row "＋ 条件を追加" adds.
    const ordered_json* threshold = stored_value(entry, keys::THRESHOLD_SEC);
    const ordered_json* color = stored_value(entry, keys::COLOR);
    const ordered_json* bold = stored_value(entry, keys::BOLD);
    // The threshold falls back to 60 both when it is missing and when it is no readable whole
    // number. An entry with only a threshold of 300 reads as 300, #ff0000, not bold.
    return AlertForm{(threshold ? read_whole_number(*threshold) : std::nullopt).value_or(NEW_ALERT.threshold_sec),
                     color ? read_text(*color) : NEW_ALERT.color,
                     bold ? read_flag(*bold) : NEW_ALERT.bold};
}

} // namespace

MonitorSettings panel_record(const MonitorSettings& record)
{
    // Anything but an object is dropped for an empty one, so that the clock list has somewhere to
    // go.
    MonitorSettings own = record.is_object() ? record : MonitorSettings::object();
    // Points into `own`; do not use it after the set_value() below, which can move or replace the
    // list.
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
        // The size is taken before the append, so it equals the entry's own index: 0, 1, 2.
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
        // A whole offset such as 9.0 is stored as 9, while 5.5 keeps its fraction.
        set_value(entry, keys::OFFSET_HOURS, number_json(clock.offset_hours));
        set_value(entry, keys::SHOW_DATE, clock.show_date);
        list.push_back(std::move(entry));
    }
    return list;
}

QList<AlertForm> read_alerts(const MonitorSettings& record)
{
    QList<AlertForm> alerts;
    const ordered_json* stored = stored_value(record, keys::COUNTDOWN_ALERTS);
    if (stored && stored->is_array()) {
        for (const ordered_json& entry : *stored)
            alerts.append(read_alert(entry));
    }
    return alerts;
}

ordered_json alerts_json(const QList<AlertForm>& alerts)
{
    // Without rows this stays an empty array, not null.
    ordered_json list = ordered_json::array();
    for (const AlertForm& alert : alerts) {
        CountdownAlert entry = ordered_json::object();
        set_value(entry, keys::THRESHOLD_SEC, alert.threshold_sec);
        set_value(entry, keys::COLOR, alert.color.toStdString());
        set_value(entry, keys::BOLD, alert.bold);
        list.push_back(std::move(entry));
    }
    return list;
}

QString shown_countdown_position(const MonitorSettings& record)
{
    // The match is exact: "Top" gives "bottom".
    return read_setting(record, keys::COUNTDOWN_POSITION) == QLatin1String("top") ? QStringLiteral("top")
                                                                                  : QStringLiteral("bottom");
}
