#include "settings/json_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using nlohmann::ordered_json;

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct DecodedChar
{
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = false;
};

// One character of UTF-8 at `pos`; a bad sequence gives U+FFFD over its first byte only, so
// the bytes after it are looked at again.
DecodedChar decode_utf8(std::string_view bytes, std::size_t pos)
{
    const DecodedChar invalid{REPLACEMENT_CHARACTER, 1, false};
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80)
        return {lead, 1, true};

    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        smallest = 0x10000;
    } else {
        return invalid;
    }
    if (bytes.size() - pos < length)
        return invalid;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[pos + i]);
        if ((next & 0xC0) != 0x80)
            return invalid;
        code_point = (code_point << 6) | (next & 0x3F);
    }
    if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return invalid;
    return {code_point, length, true};
}

void append_u_escape(std::string& out, char32_t unit)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u";
    out += HEX[(unit >> 12) & 0xF];
    out += HEX[(unit >> 8) & 0xF];
    out += HEX[(unit >> 4) & 0xF];
    out += HEX[unit & 0xF];
}

void append_string(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        switch (c) {
        case '"': out += "\\\""; ++pos; continue;
        case '\\': out += "\\\\"; ++pos; continue;
        case '\b': out += "\\b"; ++pos; continue;
        case '\f': out += "\\f"; ++pos; continue;
        case '\n': out += "\\n"; ++pos; continue;
        case '\r': out += "\\r"; ++pos; continue;
        case '\t': out += "\\t"; ++pos; continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += c;
            ++pos;
            continue;
        }
        const DecodedChar decoded = decode_utf8(text, pos);
        pos += decoded.length;
        if (decoded.code_point > 0xFFFF) {
            const char32_t offset = decoded.code_point - 0x10000;
            append_u_escape(out, 0xD800 + (offset >> 10));
            append_u_escape(out, 0xDC00 + (offset & 0x3FF));
        } else {
            append_u_escape(out, decoded.code_point);
        }
    }
    out += '"';
}

void append_line_start(std::string& out, int indent)
{
    out += "\r\n";
    out.append(static_cast<std::size_t>(indent), ' ');
}

void append_value(std::string& out, const ordered_json& value, int indent)
{
    switch (value.type()) {
    case ordered_json::value_t::object: {
        const auto& members = value.get_ref<const ordered_json::object_t&>();
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first)
                out += ',';
            first = false;
            append_line_start(out, indent + 4);
            append_string(out, key);
            out += ": ";
            append_value(out, member, indent + 4);
        }
        append_line_start(out, indent);
        out += '}';
        return;
    }
    case ordered_json::value_t::array: {
        const auto& elements = value.get_ref<const ordered_json::array_t&>();
        if (elements.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& element : elements) {
            if (!first)
                out += ',';
            first = false;
            append_line_start(out, indent + 4);
            append_value(out, element, indent + 4);
        }
        append_line_start(out, indent);
        out += ']';
        return;
    }
    case ordered_json::value_t::string:
        append_string(out, value.get_ref<const std::string&>());
        return;
    case ordered_json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case ordered_json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case ordered_json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case ordered_json::value_t::number_float:
        out += format_json_float(value.get<double>());
        return;
    default:
        // null, and the binary and discarded kinds that no parsed file holds
        out += "null";
        return;
    }
}

// Deepest bracket nesting outside strings; checked before parsing so that no over-deep value
// is ever built.
int deepest_nesting(std::string_view bytes)
{
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::string format_json_float(double value)
{
    if (!std::isfinite(value))
        return "null";

    // Shortest round-trip digits in the form [-]d[.ddd]e±XX, then laid out again.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c != '.')
            digits += c;
    std::string_view exponent_text = text.substr(e + 1);
    if (exponent_text.front() == '+')
        exponent_text.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    // Position of the decimal point relative to the digits, as in 0.d1d2... x 10^decpt.
    const int decpt = exponent + 1;
    const int count = static_cast<int>(digits.size());
    if (decpt > -4 && decpt <= 16) {
        if (decpt <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-decpt), '0');
            out += digits;
        } else if (decpt >= count) {
            out += digits;
            out.append(static_cast<std::size_t>(decpt - count), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(decpt));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(decpt));
        }
        return out;
    }

    out += digits[0];
    if (count > 1) {
        out += '.';
        out += digits.substr(1);
    }
    const int shown = decpt - 1;
    out += shown < 0 ? "e-" : "e+";
    const int magnitude = shown < 0 ? -shown : shown;
    if (magnitude < 10)
        out += '0';
    out += std::to_string(magnitude);
    return out;
}

std::string format_json_string(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + 2);
    append_string(out, utf8);
    return out;
}

std::string format_settings_json(const ordered_json& value)
{
    std::string out;
    append_value(out, value, 0);
    return out;
}

bool is_valid_utf8(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const DecodedChar decoded = decode_utf8(bytes, pos);
        if (!decoded.valid)
            return false;
        pos += decoded.length;
    }
    return true;
}

std::optional<ordered_json> parse_settings_object(std::string_view bytes)
{
    // The parser would skip a byte-order mark silently; the file format forbids one.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    if (!is_valid_utf8(bytes))
        return std::nullopt;
    if (deepest_nesting(bytes) > MAX_JSON_NESTING)
        return std::nullopt;
    try {
        ordered_json parsed = ordered_json::parse(bytes.data(), bytes.data() + bytes.size());
        if (!parsed.is_object())
            return std::nullopt;
        return parsed;
    } catch (const ordered_json::exception&) {
        return std::nullopt;
    }
}
