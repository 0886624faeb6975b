#pragma once

#include "settings/records.h"
#include "settings/setting_keys.h"

#include <QList>
#include <QString>

// The values the per-display panel's clock and alert rows show for a display record, and the
// lists read back from them; the other controls are bound to their keys (setting_bindings.h).
// Keeping this mapping out of the widgets lets it be checked without a display.

struct ClockForm
{
    QString label;
    QString timezone; // an id of the zone table; an unknown id reads as "local"
    double offset_hours = 0;
    bool show_date = true;
};

struct AlertForm
{
    long long threshold_sec; // the row shows it as a number and a unit
    QString color;
    bool bold;
};

// The alert that "＋ 条件を追加" adds, and what a stored alert's missing fields read as.
inline const AlertForm NEW_ALERT{60, QStringLiteral("#ff0000"), false};

// The panel's own copy of a display record: a record without clocks, or with an empty or
// unreadable list, gets the default single clock.
MonitorSettings panel_record(const MonitorSettings& record);

// The clock list as the panel's rows show it, and the list the rows write back: labels
// trimmed, offsets as integers when whole.
QList<ClockForm> read_clocks(const MonitorSettings& record);
nlohmann::ordered_json clocks_json(const QList<ClockForm>& clocks);

// The alert list as the panel's rows show it; unlike a display without a record, a record
// without alerts has none. And the list the rows write back, thresholds in seconds.
QList<AlertForm> read_alerts(const MonitorSettings& record);
nlohmann::ordered_json alerts_json(const QList<AlertForm>& alerts);

// The countdown's place as its list shows it: anything but "top" is below the clocks, as the
// overlay draws it.
QString shown_countdown_position(const MonitorSettings& record);
