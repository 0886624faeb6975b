#include "settings/records.h"
#include "settings/setting_keys.h"

// The one place where a default is written. The order of the lines is the order of the keys
// in a new settings file.

namespace {

using nlohmann::ordered_json;

ordered_json make_default_clock()
{
    ordered_json clock = ordered_json::object();
    set_value(clock, keys::LABEL, "日本");
    set_value(clock, keys::TIMEZONE, "local");
    set_value(clock, keys::OFFSET_HOURS, 0);
    set_value(clock, keys::SHOW_DATE, true);
    return clock;
}

ordered_json make_alert(int threshold_sec, const char* color, bool bold)
{
    ordered_json alert = ordered_json::object();
    set_value(alert, keys::THRESHOLD_SEC, threshold_sec);
    set_value(alert, keys::COLOR, color);
    set_value(alert, keys::BOLD, bold);
    return alert;
}

MonitorSettings make_default_monitor_settings()
{
    MonitorSettings m = ordered_json::object();
    set_value(m, keys::POSITION, "bottom-right");
    set_value(m, keys::MARGIN_X, 20);
    set_value(m, keys::MARGIN_Y, 20);
    set_value(m, keys::BG_COLOR, "#000000");
    set_value(m, keys::BG_OPACITY, 50);
    set_value(m, keys::TEXT_COLOR, "#ffffff");
    set_value(m, keys::FONT_SIZE, 24);
    set_value(m, keys::FONT_BOLD, true);
    set_value(m, keys::BORDER_RADIUS, 10);
    set_value(m, keys::PADDING, 15);
    set_value(m, keys::TEXT_ALIGNMENT, "center");
    set_value(m, keys::SHOW_SECONDS, true);
    set_value(m, keys::USE_24HOUR, true);
    set_value(m, keys::LINE_BREAK, true);
    set_value(m, keys::SWAP_DATE_TIME, false);
    set_value(m, keys::DATE_FORMAT, "YYYY/MM/DD");
    set_value(m, keys::DAY_FORMAT, "ja_short");
    set_value(m, keys::SEPARATOR, "------");
    set_value(m, keys::CLOCKS, ordered_json::array({make_default_clock()}));
    set_value(m, keys::ENABLE_COUNTDOWN, false);
    set_value(m, keys::ICAL_URL, "");
    set_value(m, keys::ICAL_INTERVAL, 5);
    set_value(m, keys::COUNTDOWN_POSITION, "bottom");
    set_value(m, keys::COUNTDOWN_MAX_ITEMS, 3);
    set_value(m, keys::COUNTDOWN_FONT_SIZE, 16);
    set_value(m, keys::COUNTDOWN_DEFAULT_COLOR, "#aaaaaa");
    set_value(m, keys::COUNTDOWN_DEFAULT_BOLD, false);
    set_value(m, keys::COUNTDOWN_FMT, "次の「{schedule}」まで あと {countdown}");
    set_value(m, keys::INPROGRESS_FMT, "「{schedule}」進行中");
    set_value(m, keys::INPROGRESS_COLOR, "#10b981");
    set_value(m, keys::INPROGRESS_BOLD, false);
    set_value(m,
              keys::COUNTDOWN_ALERTS,
              ordered_json::array({
                  make_alert(3600, "#f59e0b", false),
                  make_alert(900, "#ef4444", false),
                  make_alert(10, "#dc2626", true),
              }));
    return m;
}

AppSettings make_default_settings()
{
    AppSettings s;
    set_value(s, keys::MONITOR, "primary");
    set_value(s, keys::AUTOSTART, false);
    set_value(s, keys::STAY_ON_TOP, true);
    set_value(s, keys::HOVER_FADE, false);
    set_value(s, keys::HOVER_BG_OPACITY, 10);
    set_value(s, keys::HOVER_TEXT_OPACITY, 50);
    set_value(s, keys::CLIENT_ID, "");
    set_value(s, keys::MONITORS, ordered_json::object());
    set_value(s, keys::LAST_ANNOUNCEMENT_CHECK, "2000-01-01");
    set_value(s, keys::ANNOUNCEMENTS, ordered_json::array());
    set_value(s, keys::READ_ANNOUNCEMENTS, ordered_json::array());
    return s;
}

} // namespace

const AppSettings DEFAULT_SETTINGS = make_default_settings();
const MonitorSettings DEFAULT_MONITOR_SETTINGS = make_default_monitor_settings();
