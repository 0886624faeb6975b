#include "settings/records.h"

namespace {

nlohmann::ordered_json make_default_monitor_settings()
{
    using nlohmann::ordered_json;
    return ordered_json{
        {"position", "bottom-right"},
        {"margin_x", 20},
        {"margin_y", 20},
        {"bg_color", "#000000"},
        {"bg_opacity", 50},
        {"text_color", "#ffffff"},
        {"font_size", 24},
        {"font_bold", true},
        {"border_radius", 10},
        {"padding", 15},
        {"text_alignment", "center"},
        {"show_seconds", true},
        {"use_24hour", true},
        {"line_break", true},
        {"swap_date_time", false},
        {"date_format", "YYYY/MM/DD"},
        {"day_format", "ja_short"},
        {"separator", "------"},
        {"clocks",
         ordered_json::array({ordered_json{
             {"label", "日本"}, {"timezone", "local"}, {"offset_hours", 0}, {"show_date", true}}})},
        {"enable_countdown", false},
        {"ical_url", ""},
        {"ical_interval", 5},
        {"countdown_position", "bottom"},
        {"countdown_max_items", 3},
        {"countdown_font_size", 16},
        {"countdown_default_color", "#aaaaaa"},
        {"countdown_default_bold", false},
        {"countdown_fmt", "次の「{schedule}」まで あと {countdown}"},
        {"inprogress_fmt", "「{schedule}」進行中"},
        {"inprogress_color", "#10b981"},
        {"inprogress_bold", false},
        {"countdown_alerts",
         ordered_json::array({
             ordered_json{{"threshold_sec", 3600}, {"color", "#f59e0b"}, {"bold", false}},
             ordered_json{{"threshold_sec", 900}, {"color", "#ef4444"}, {"bold", false}},
             ordered_json{{"threshold_sec", 10}, {"color", "#dc2626"}, {"bold", true}},
         })},
    };
}

nlohmann::ordered_json make_default_settings()
{
    using nlohmann::ordered_json;
    return ordered_json{
        {"monitor", "primary"},
        {"autostart", false},
        {"stay_on_top", true},
        {"hover_fade", false},
        {"hover_bg_opacity", 10},
        {"hover_text_opacity", 50},
        {"client_id", ""},
        {"monitors", ordered_json::object()},
        {"last_announcement_check", "2000-01-01"},
        {"announcements", ordered_json::array()},
        {"read_announcements", ordered_json::array()},
    };
}

} // namespace

const AppSettings DEFAULT_SETTINGS = make_default_settings();
const MonitorSettings DEFAULT_MONITOR_SETTINGS = make_default_monitor_settings();
