#pragma once

#include "settings/records.h"
#include "settings/setting_keys.h"

#include <QList>
#include <QString>

// The values the per-display panel's controls show for a display record, and the record read
// back from them. Keeping this mapping out of the widgets lets it be checked without a display.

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

struct MonitorForm
{
    QList<ClockForm> clocks;
    bool show_seconds = true;
    bool use_24hour = true;
    bool line_break = true;
    bool swap_date_time = false;
    QString separator;
    QString date_format; // as stored: a text that names no choice leaves the list as it is
    QString day_format; // as stored, likewise
    QString position; // as stored, likewise
    QString text_alignment; // as stored, likewise
    int margin_x = 0;
    int margin_y = 0;
    int font_size = 0;
    bool font_bold = true;
    QString text_color;
    QString bg_color;
    int bg_opacity = 0;
    int padding = 0;
    int border_radius = 0;
    bool enable_countdown = false;
    QString ical_url;
    double ical_interval = 5;
    QString countdown_position; // "top" or "bottom"
    int countdown_max_items = 0;
    int countdown_font_size = 0;
    QString countdown_default_color;
    bool countdown_default_bold = false;
    QString countdown_fmt;
    QString inprogress_fmt;
    QString inprogress_color;
    bool inprogress_bold = false;
    QList<AlertForm> countdown_alerts;
};

// The panel's own copy of a display record: a record without clocks, or with an empty or
// unreadable list, gets the default single clock.
MonitorSettings panel_record(const MonitorSettings& record);

// Every value the controls load from `record`, with the defaults for missing keys. The feed
// address folds the older `ical_urls` list into one field; a missing alert list is empty.
MonitorForm read_monitor_form(const MonitorSettings& record);

// The clock list alone, as read_monitor_form reads it and write_monitor_form writes it.
QList<ClockForm> read_clocks(const MonitorSettings& record);
nlohmann::ordered_json clocks_json(const QList<ClockForm>& clocks);

// One of the four colours that have no control of their own, as stored or its default.
QString stored_color(const MonitorSettings& record, MonitorKey key);

// The complete record the panel reads back: the 32 keys in the panel's order, nothing else.
// Labels and the feed address are trimmed, alerts become seconds again, whole numbers are
// written as integers.
MonitorSettings write_monitor_form(const MonitorForm& form);
