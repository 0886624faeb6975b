/*
 * Composes the overlay's rich text from one display's settings, a moment in time and a list of
 * calendar events. compose_final_html is the entry and hands everything to compose, which reads
 * the clock format once, writes each clock of the list through clock_text_of, wraps them in one
 * styled block and adds the countdown above or below. For each clock the moment is shifted by the
 * clock's offset, split into civil fields and then written as digits. Helpers throw on settings
 * they cannot use, and the entry turns the exception into an error text. The code keeps no state
 * between calls: the time and the local offset come from the caller.
 */
#include "overlay/clock_text.h"

#include "calendar/countdown_lines.h"
#include "overlay/zone_table.h"
#include "settings/setting_keys.h"
#include "settings/value_readers.h"

#include <QStringBuilder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>

using nlohmann::ordered_json;
using namespace std::chrono;

namespace {

// The civil date is written with four-digit years; anything outside them is no time to show.
constexpr sys_days FIRST_SHOWN_DAY = sys_days{year{1} / January / 1};
// Exclusive: the last second that can be shown is 9999-12-31 23:59:59.
constexpr sys_days END_OF_SHOWN_DAYS = sys_days{year{10000} / January / 1};

// Monday first.
constexpr const char16_t* JA_WEEKDAYS[7] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
constexpr const char* EN_SHORT_WEEKDAYS[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* EN_LONG_WEEKDAYS[7]
    = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// The settings' date_format texts are mapped to these in read_clock_format; day_month_year is also
// what unrecognised text becomes.
enum class DateOrder
{
    year_month_day,
    year_month_day_kanji,
    month_day_year,
    day_month_year
};
// The weekday is written in parentheses after the date; none leaves out the parentheses as well.
enum class WeekdayForm
{
    none,
    ja_short,
    ja_long,
    en_short,
    en_long
};

// How every clock of a display is written; read once per render, from the settings or their
// defaults (read_clock_format fills every member).
struct ClockFormat
{
    bool use_24hour;
    bool show_seconds;
    bool swap_date_time;
    bool line_break;
    DateOrder date_order;
    WeekdayForm weekday_form;
};

// A moment already shifted to the clock's own offset and split into fields. civil_time fills it
// after its range check, so year is 1 to 9999 and converts to unsigned without loss.
struct CivilTime
{
    int year;
    unsigned month;
    unsigned day;
    unsigned hour;
    unsigned minute;
    unsigned second;
    unsigned weekday_from_monday; // 0 = Monday
};

// Gives up the whole display, not just the clock at hand: nothing catches the exception before
// compose_final_html, which returns the message as its error.
[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// The text of `key` or its default; an empty view for a value that is not text (which then
// matches none of the named choices).
std::string_view stored_choice(const MonitorSettings& record, MonitorKey key)
{
    const ordered_json& v = value_or_default(record, key);
    if (!v.is_string())
        return {};
    // The view points into the string held by the settings or the defaults, so it must not outlive
    // them or a change to that value.
    return v.get_ref<const std::string&>();
}

// The choices are matched exactly, case included. Unrecognised text is no error here: it falls to
// the last branch of its chain.
ClockFormat read_clock_format(const MonitorSettings& settings)
{
    ClockFormat format{};
    format.use_24hour = read_setting(settings, keys::USE_24HOUR);
    format.show_seconds = read_setting(settings, keys::SHOW_SECONDS);
    format.swap_date_time = read_setting(settings, keys::SWAP_DATE_TIME);
    format.line_break = read_setting(settings, keys::LINE_BREAK);

    // Text that matches none of the three, or a value that is not text, gives day/month/year.
    const std::string_view date_format = stored_choice(settings, keys::DATE_FORMAT);
    if (date_format == "YYYY/MM/DD")
        format.date_order = DateOrder::year_month_day;
    else if (date_format == "YYYY年MM月DD日")
        format.date_order = DateOrder::year_month_day_kanji;
    else if (date_format == "MM/DD/YYYY")
        format.date_order = DateOrder::month_day_year;
    else
        format.date_order = DateOrder::day_month_year;

    // Unlike the date order, the fallback here is to write no weekday at all.
    const std::string_view day_format = stored_choice(settings, keys::DAY_FORMAT);
    if (day_format == "ja_short")
        format.weekday_form = WeekdayForm::ja_short;
    else if (day_format == "ja_long")
        format.weekday_form = WeekdayForm::ja_long;
    else if (day_format == "en_short")
        format.weekday_form = WeekdayForm::en_short;
    else if (day_format == "en_long")
        format.weekday_form = WeekdayForm::en_long;
    else
        format.weekday_form = WeekdayForm::none;
    return format;
}

// Expects the offset to be added already. The range is checked before the split, so a moment that
// the offset pushes out of the four-digit years fails instead of giving a date of another width.
CivilTime civil_time(sys_seconds t)
{
    if (t < FIRST_SHOWN_DAY || t >= END_OF_SHOWN_DAYS)
        fail("clock time out of range");
    // Floor, not truncation, keeps the time of day from going negative before 1970: one second
    // before the epoch belongs to 1969-12-31 at 23:59:59.
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{t - day};
    // iso_encoding counts Monday as 1 to Sunday as 7; less one, it indexes the weekday tables.
    // 1970-01-01, a Thursday, gives 4 - 1 = 3, "Thu".
    return CivilTime{static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()),
                     static_cast<unsigned>(time.hours().count()),
                     static_cast<unsigned>(time.minutes().count()),
                     static_cast<unsigned>(time.seconds().count()),
                     weekday{day}.iso_encoding() - 1};
}

// Pads with zeros up to width but never cuts a longer number down to it. The digits come out
// lowest first and are written back in reverse: 7 at width 2 fills the buffer with "7", adds one
// zero, then the digit, giving "07". The buffer holds eight digits, enough for the callers'
// largest value, 9999.
void append_digits(QString& out, unsigned value, int width)
{
    char buffer[8];
    int length = 0;
    // The test comes after the first digit so that zero still yields "0" rather than nothing.
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && length < 8);
    for (int i = length; i < width; ++i)
        out += QLatin1Char('0');
    while (length > 0)
        out += QLatin1Char(buffer[--length]);
}

// The clock's offset from UTC in seconds at `now`, or nothing for local time.
std::optional<long long> clock_offset_seconds(const ClockEntry& clock, sys_seconds now, const TableZoneRules& zones)
{
    const ordered_json& zone = value_or_default(clock, keys::TIMEZONE);
    if (!zone.is_string())
        return 0; // no id of the table: UTC, like any unknown id
    const std::string& id = zone.get_ref<const std::string&>();
    // Nothing is returned, rather than 0, so that clock_text_of can tell local time from UTC and
    // put the caller's local offset in.
    if (id.empty() || id == "local")
        return std::nullopt;
    if (id == "custom") {
        const ordered_json& hours = value_or_default(clock, keys::OFFSET_HOURS);
        if (!hours.is_number())
            fail("offset_hours is not a number");
        // The limit below is tested in negated form so that a NaN, which compares false with
        // everything, is refused too.
        const double h = hours.get<double>();
        // A larger offset leaves the four-digit years from any current instant, and would overflow below.
        if (!(std::fabs(h) <= 1e8))
            fail("clock time out of range");
        // Fractions of an hour are kept to the nearest second: 5.75 hours becomes 20700. At the
        // limit of 1e8 hours the result is 3.6e11, well within long long.
        return std::llround(h * 3600.0);
    }
    // An id without an offset must become 0 here; passing the empty result on would show local
    // time instead of UTC.
    return zone_offset_seconds(id, now, zones).value_or(0);
}

// Each field has two digits, so the text keeps its length from one second to the next and a tick
// changes digits only.
void append_time(QString& out, const CivilTime& t, const ClockFormat& format)
{
    if (format.use_24hour) {
        append_digits(out, t.hour, 2);
    } else {
        // Latin designators whatever the locale; midnight and noon are 12.
        out += t.hour < 12 ? QLatin1String("AM ") : QLatin1String("PM ");
        // Hours 0 and 12 both leave remainder 0 and are written as 12; hour 13 leaves 1, so 13:05
        // reads "PM 01:05".
        append_digits(out, t.hour % 12 == 0 ? 12 : t.hour % 12, 2);
    }
    out += QLatin1Char(':');
    append_digits(out, t.minute, 2);
    if (format.show_seconds) {
        out += QLatin1Char(':');
        append_digits(out, t.second, 2);
    }
}

// Writes the date in the chosen order, then the weekday if one is wanted, as in "2024/05/01
// (Wed)". Years below 1000 are padded to four digits.
void append_date(QString& out, const CivilTime& t, const ClockFormat& format)
{
    const unsigned year = static_cast<unsigned>(t.year);
    switch (format.date_order) {
    case DateOrder::year_month_day:
        append_digits(out, year, 4);
        out += QLatin1Char('/');
        append_digits(out, t.month, 2);
        out += QLatin1Char('/');
        append_digits(out, t.day, 2);
        break;
    case DateOrder::year_month_day_kanji:
        append_digits(out, year, 4);
        out += u'年';
        append_digits(out, t.month, 2);
        out += u'月';
        append_digits(out, t.day, 2);
        out += u'日';
        break;
    case DateOrder::month_day_year:
        append_digits(out, t.month, 2);
        out += QLatin1Char('/');
        append_digits(out, t.day, 2);
        out += QLatin1Char('/');
        append_digits(out, year, 4);
        break;
    case DateOrder::day_month_year:
        append_digits(out, t.day, 2);
        out += QLatin1Char('/');
        append_digits(out, t.month, 2);
        out += QLatin1Char('/');
        append_digits(out, year, 4);
        break;
    }

    const unsigned wd = t.weekday_from_monday;
    // Returning here keeps empty parentheses from being written; the same case in the switch below
    // is there only to cover the enumeration.
    if (format.weekday_form == WeekdayForm::none)
        return;
    out += QLatin1String(" (");
    switch (format.weekday_form) {
    case WeekdayForm::none: break;
    case WeekdayForm::ja_short: out += QStringView(JA_WEEKDAYS[wd]); break;
    case WeekdayForm::ja_long:
        out += QStringView(JA_WEEKDAYS[wd]);
        out += QStringView(u"曜日");
        break;
    case WeekdayForm::en_short: out += QLatin1String(EN_SHORT_WEEKDAYS[wd]); break;
    case WeekdayForm::en_long: out += QLatin1String(EN_LONG_WEEKDAYS[wd]); break;
    }
    out += QLatin1Char(')');
}

// Writes one clock as markup: the label if there is one, then date and time in the order the
// format asks for. With the date first and no line break, a clock labelled Tokyo reads
// "Tokyo&nbsp;&nbsp;2024/05/01&nbsp;09:30".
QString clock_text_of(const ClockEntry& clock,
                      const ClockFormat& format,
                      sys_seconds now,
                      seconds local_offset,
                      const TableZoneRules& zones)
{
    if (!clock.is_object())
        fail("clock entry is not a record");
    // The local offset stands in only when the clock gives none of its own; an offset of 0 is a
    // real value and stays UTC.
    const long long offset = clock_offset_seconds(clock, now, zones).value_or(local_offset.count());
    const CivilTime t = civil_time(now + seconds{offset});
    const QLatin1String joint = format.line_break ? QLatin1String("<br>") : QLatin1String("&nbsp;");

    QString time_text;
    append_time(time_text, t, format);

    QString out;
    // A clock without a label shows none; the default clock's label is for the default clock only.
    const ordered_json* stored_label = stored_value(clock, keys::LABEL);
    // Trimming comes before the emptiness test, so a label of blanks counts as no label and adds
    // no break or gap.
    const QString label = stored_label ? read_text(*stored_label).trimmed() : QString();
    if (!label.isEmpty()) {
        out += escape_html(label);
        out += format.line_break ? QLatin1String("<br>") : QLatin1String("&nbsp;&nbsp;");
    }
    // Without a date there is nothing to swap or join, so swap_date_time and the joint have no
    // effect.
    if (!read_setting(clock, keys::SHOW_DATE)) {
        out += time_text;
    } else if (format.swap_date_time) {
        out += time_text % joint;
        append_date(out, t, format);
    } else {
        append_date(out, t, format);
        out += joint % time_text;
    }
    return out;
}

// alpha / 255 in the shortest decimal that reads back the same, always with a point.
QString alpha_text(int alpha)
{
    char buffer[32];
    // to_chars ignores the locale, so the point never turns into a comma, and the fixed form rules
    // out an exponent: 1 / 255 is written out as 0.00392 and so on, which fits the buffer.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, alpha / 255.0, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, ec == std::errc() ? end - buffer : 0);
    // Only alpha 0 and 255 come out whole, as "0" and "1"; they become "0.0" and "1.0".
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

// The opacity setting is read only while hovering, so an unreadable value there fails the display
// during a hover and goes unnoticed otherwise.
int text_alpha(bool is_hovering, const AppSettings& app_settings)
{
    if (!is_hovering)
        return 255;
    const std::optional<long long> n = read_whole_number(value_or_default(app_settings, keys::HOVER_TEXT_OPACITY));
    if (!n)
        fail("hover_text_opacity is not a whole number");
    // A percentage: outside 0..100 there is no alpha to write.
    return alpha_from_percent(std::clamp(*n, 0LL, 100LL));
}

// Builds the complete markup or throws; it never returns a partly written text. Colour, size and
// weight apply to the clocks' block as a whole, not to single clocks.
QString compose(const MonitorSettings& settings,
                bool is_hovering,
                const AppSettings& app_settings,
                system_clock::time_point now,
                seconds local_offset,
                const TableZoneRules& zones,
                const QList<CalendarEvent>& display_events)
{
    if (!settings.is_object())
        fail("display settings are not a record");

    const ClockFormat format = read_clock_format(settings);
    // The clocks work in whole seconds, rounded down; the countdown further below is given the
    // unrounded time.
    const sys_seconds now_seconds = floor<seconds>(now);

    // An empty list shows the default clock, as a missing one does.
    const ordered_json* clocks = &value_or_default(settings, keys::CLOCKS);
    // This replacement has to come before the list check and the call to front(), which needs at
    // least one clock. A value that reads as true but is not a list still fails.
    if (!read_flag(*clocks))
        clocks = &default_value(keys::CLOCKS);
    if (!clocks->is_array())
        fail("clocks is not a list");

    QString clock_text = clock_text_of(clocks->front(), format, now_seconds, local_offset, zones);
    if (clocks->size() > 1) {
        // Escaped like a label but not trimmed: a separator of blanks still stands between clocks.
        const QString sep_text = escape_html(read_setting(settings, keys::SEPARATOR));
        // The separator gets a line of its own: "-" gives "<br>-<br>", while an empty one leaves a
        // single break instead of a blank line.
        const QString joiner
            = sep_text.isEmpty() ? QStringLiteral("<br>") : QStringLiteral("<br>") + sep_text + QStringLiteral("<br>");
        for (std::size_t i = 1; i < clocks->size(); ++i)
            clock_text += joiner % clock_text_of((*clocks)[i], format, now_seconds, local_offset, zones);
    }

    // A colour or size that cannot be read gives the default one.
    const Rgb rgb = read_or_default(read_hex_rgb, settings, keys::TEXT_COLOR);
    const long long font_size = read_or_default(read_positive_whole_number, settings, keys::FONT_SIZE);

    const QLatin1String weight
        = read_setting(settings, keys::FONT_BOLD) ? QLatin1String("bold") : QLatin1String("normal");

    QString clock_html;
    // The extra 128 characters are room for the tag and style text around the clocks.
    clock_html.reserve(clock_text.size() + 128);
    // Composed every second: QStringBuilder writes each text in one piece, without temporaries.
    clock_html += QLatin1String("<div style='color:rgba(") % QString::number(rgb.red) % QLatin1String(", ")
                  % QString::number(rgb.green) % QLatin1String(", ") % QString::number(rgb.blue) % QLatin1String(", ")
                  % alpha_text(text_alpha(is_hovering, app_settings)) % QLatin1String("); font-size:")
                  % QString::number(font_size) % QLatin1String("px; font-weight: ") % weight
                  % QLatin1String("; line-height: 1.2;'>") % clock_text % QLatin1String("</div>");

    // Stays empty when the countdown is off or there are no events. An empty result, from
    // countdown_html too, returns the clocks' block alone, without the outer blocks and their
    // margin.
    QString countdown;
    if (read_setting(settings, keys::ENABLE_COUNTDOWN) && !display_events.isEmpty())
        countdown = countdown_html(settings, display_events, now);
    if (countdown.isEmpty())
        return clock_html;

    // A position other than "top" puts the countdown below the clocks.
    const bool on_top = stored_choice(settings, keys::COUNTDOWN_POSITION) == "top";
    // The 6px gap belongs to the second block, so it lies between the two whichever comes first.
    return QLatin1String("<div>") % (on_top ? countdown : clock_html)
           % QLatin1String("</div><div style='margin-top: 6px;'>") % (on_top ? clock_html : countdown)
           % QLatin1String("</div>");
}

} // namespace

// The boundary where exceptions stop: the caller gets either the markup with an empty error, or
// empty markup with the message. One clock that fails therefore leaves the display without any
// text from this call.
ClockTextResult compose_final_html(const MonitorSettings& screen_settings,
                                   bool is_hovering,
                                   const AppSettings& app_settings,
                                   std::chrono::system_clock::time_point now,
                                   std::chrono::seconds local_offset,
                                   const TableZoneRules& zones,
                                   const QList<CalendarEvent>& display_events)
{
    try {
        return {compose(screen_settings, is_hovering, app_settings, now, local_offset, zones, display_events), {}};
    } catch (const std::exception& e) {
        return {{}, QString::fromUtf8(e.what())};
    } catch (...) {
        return {{}, QStringLiteral("unknown error")};
    }
}
