#include "settings/value_readers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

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
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<long long>(d);
    }
    if (value.is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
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
    case ordered_json::value_t::boolean:
        return value.get<bool>();
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned:
    case ordered_json::value_t::number_float:
        return value.get<double>() != 0.0;
    case ordered_json::value_t::string:
    case ordered_json::value_t::array:
    case ordered_json::value_t::object:
        return !value.empty() && !(value.is_string() && value.get_ref<const std::string&>().empty());
    default:
        return false;
    }
}

bool read_flag(const ordered_json& record, std::string_view key, bool missing)
{
    const ordered_json* v = find_value(record, key);
    return v ? read_flag(*v) : missing;
}

QString read_text(const ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

QString read_text(const ordered_json& record, std::string_view key, const QString& missing)
{
    const ordered_json* v = find_value(record, key);
    return v ? read_text(*v) : missing;
}

std::optional<Rgb> read_hex_rgb(const ordered_json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>());
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        // Each piece is exactly two digits, so "#12345" is unreadable too; toInt alone would
        // also take a sign or blanks.
        const QString piece = text.mid(1 + 2 * i, 2);
        const bool hex = piece.size() == 2 && std::all_of(piece.begin(), piece.end(), [](QChar c) {
            return c.unicode() < 128 && std::isxdigit(c.unicode());
        });
        if (!hex)
            return std::nullopt;
        channels[i] = piece.toInt(nullptr, 16);
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

int alpha_from_percent(double percent)
{
    // Exact for whole percentages: a multiple of 100 divides exactly, any other quotient is
    // too far from an integer for rounding to cross it.
    const double alpha = std::floor(percent * 255.0 / 100.0);
    if (!std::isfinite(alpha))
        return 0;
    return static_cast<int>(std::clamp(alpha, -1e9, 1e9));
}

QString escape_html(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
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
