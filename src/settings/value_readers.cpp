/*
 * Turns JSON values of whatever type into typed results. A reader tests the stored type before it
 * extracts, so a mismatch comes back as an empty optional, as false or as JSON text.
 * read_positive_whole_number filters the result of read_whole_number, and read_hex_rgb picks bytes
 * or UTF-16 units and hands them to read_rgb_pieces. alpha_from_percent and escape_html are plain
 * conversions that take no JSON. The functions share no state, so they can be called in any order.
 */
#include "settings/value_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

using nlohmann::ordered_json;

const ordered_json* find_value(const ordered_json& record, std::string_view key)
{
    if (!record.is_object())
        return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

std::optional<long long> read_whole_number(const ordered_json& value)
{
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return static_cast<long long>(u);
    }
    if (value.is_number_float()) {
        // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The bound lies just under 2^63, about
        // 9.22e18, because converting a double outside the range of long long is undefined.
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<long long>(d);
    }
    if (value.is_string()) {
        bool ok = false;
        // The whole trimmed text must be a decimal integer: " 12 " gives 12, while "12.5" and
        // "0x10" give nothing.
        const long long n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<long long> read_positive_whole_number(const ordered_json& value)
{
    const std::optional<long long> n = read_whole_number(value);
    return n && *n > 0 ? n : std::nullopt;
}

std::optional<double> read_number(const ordered_json& value)
{
    if (value.is_number())
        return value.get<double>();
    return std::nullopt;
}

bool read_flag(const ordered_json& value)
{
    switch (value.type()) {
    case ordered_json::value_t::boolean: return value.get<bool>();
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned:
    case ordered_json::value_t::number_float: return value.get<double>() != 0.0;
    case ordered_json::value_t::string:
    case ordered_json::value_t::array:
    case ordered_json::value_t::object:
        // The library's empty() is false for a JSON string even when it has no characters, so the
        // text itself is tested as well. Other texts are true, "0" and "false" included.
        return !value.empty() && !(value.is_string() && value.get_ref<const std::string&>().empty());
    default: return false;
    }
}

QString read_text(const ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

namespace {

int hex_digit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Units 2-3, 4-5 and 6-7 as hexadecimal; each piece exactly two digits, so "#12345" is
// unreadable too.
template <typename Unit>
std::optional<Rgb> read_rgb_pieces(std::basic_string_view<Unit> units)
{
    int channels[3];
    for (std::size_t i = 0; i < 3; ++i) {
        // The pieces start at units 1, 3 and 5; unit 0 is skipped and units after the seventh are
        // ignored. "#1aff00" gives 1 * 16 + 10 = 26 for red, then 255 and 0.
        const std::size_t at = 1 + 2 * i;
        if (at + 1 >= units.size())
            return std::nullopt;
        const int high = hex_digit(static_cast<std::make_unsigned_t<Unit>>(units[at]));
        const int low = hex_digit(static_cast<std::make_unsigned_t<Unit>>(units[at + 1]));
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = high * 16 + low;
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

} // namespace

std::optional<Rgb> read_hex_rgb(const ordered_json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // The pieces are counted in UTF-16 units. After a first character of one byte, bytes and
    // units agree up to the last piece: a byte of more than seven bits there starts a
    // character that is no hexadecimal digit either way.
    if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80)
        return read_rgb_pieces(std::string_view(text));
    // A longer first character shifts the byte positions: a full-width "＃" is three bytes but one
    // UTF-16 unit. The view below points into `units`, which must outlive it.
    const QString units = QString::fromStdString(text);
    return read_rgb_pieces(
        std::u16string_view(reinterpret_cast<const char16_t*>(units.utf16()), static_cast<std::size_t>(units.size())));
}

int alpha_from_percent(double percent)
{
    // Exact for whole percentages: a multiple of 100 divides exactly, any other quotient is
    // too far from an integer for rounding to cross it.
    const double alpha = std::floor(percent * 255.0 / 100.0);
    if (!std::isfinite(alpha))
        return 0;
    // 50 gives 127.5 and so 127; 150 gives 382, above 255. The wide clamp only keeps the
    // conversion to int defined for huge inputs.
    return static_cast<int>(std::clamp(alpha, -1e9, 1e9));
}

QString escape_html(const QString& text)
{
    // Most texts hold none of them, and are then shared rather than copied.
    const auto markup = [](QChar c) { return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\''; };
    if (std::none_of(text.cbegin(), text.cend(), markup))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    // Each source character is looked at once, so the ampersand of a replacement is not escaped
    // again: "a<b&c" becomes "a&lt;b&amp;c".
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#x27;"); break;
        default: out += c;
        }
    }
    return out;
}
