#include "settings/json_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// The layout and the escapes are the library's own (dump with 4 blanks, ASCII only); what it
// cannot do is done here: fractions in our form, CR LF line ends, and text that is not valid
// UTF-8, which it would refuse.

using nlohmann::ordered_json;

namespace {

struct DecodedChar
{
    std::size_t length = 1;
    bool valid = false;
};

// The length of the UTF-8 character at `pos`; a bad sequence counts as its first byte only,
// so the bytes after it are looked at again.
DecodedChar decode_utf8(std::string_view bytes, std::size_t pos)
{
    const DecodedChar invalid{1, false};
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80)
        return {1, true};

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
    return {length, true};
}

// The text with U+FFFD in place of each byte that does not begin a well-formed character; the
// library's own replacement would take a cut-off sequence as one character.
std::string repaired_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const DecodedChar decoded = decode_utf8(text, pos);
        if (decoded.valid)
            out.append(text.substr(pos, decoded.length));
        else
            out += "\xEF\xBF\xBD";
        pos += decoded.length;
    }
    return out;
}

bool holds_invalid_utf8(const ordered_json& value)
{
    switch (value.type()) {
    case ordered_json::value_t::string: return !is_valid_utf8(value.get_ref<const std::string&>());
    case ordered_json::value_t::array: return std::any_of(value.begin(), value.end(), holds_invalid_utf8);
    case ordered_json::value_t::object:
        for (const auto& [key, member] : value.get_ref<const ordered_json::object_t&>())
            if (!is_valid_utf8(key) || holds_invalid_utf8(member))
                return true;
        return false;
    default: return false;
    }
}

// A copy whose texts and keys are valid UTF-8, for the library's writer, which throws on others.
ordered_json with_repaired_utf8(const ordered_json& value)
{
    switch (value.type()) {
    case ordered_json::value_t::string: return repaired_utf8(value.get_ref<const std::string&>());
    case ordered_json::value_t::array: {
        ordered_json out = ordered_json::array();
        for (const ordered_json& element : value)
            out.push_back(with_repaired_utf8(element));
        return out;
    }
    case ordered_json::value_t::object: {
        ordered_json out = ordered_json::object();
        // Two keys that differ only in bad bytes may become one; the later value wins, as when
        // a file gives a key twice.
        for (const auto& [key, member] : value.get_ref<const ordered_json::object_t&>())
            out[repaired_utf8(key)] = with_repaired_utf8(member);
        return out;
    }
    default: return value;
    }
}

// Tells, byte by byte through a JSON text, which bytes belong to a string, quotes included.
class StringTracker
{
public:
    bool in_string(char c)
    {
        if (inside) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inside = false;
            return true;
        }
        inside = c == '"';
        return inside;
    }

private:
    bool inside = false;
    bool escaped = false;
};

// The library's layout with CR LF line ends and every fraction in our form. Outside texts, a
// number with a point or an exponent is a fraction; the library writes each one so that it
// reads back exactly, and never writes a raw line end inside a text.
std::string settings_file_text(const std::string& dumped)
{
    std::string out;
    out.reserve(dumped.size() + dumped.size() / 16);
    StringTracker strings;
    for (std::size_t pos = 0; pos < dumped.size(); ++pos) {
        const char c = dumped[pos];
        if (strings.in_string(c)) {
            out += c;
        } else if (c == '\n') {
            out += "\r\n";
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t end = dumped.find_first_of(",\n]}", pos);
            const std::string_view number(dumped.data() + pos, (end == std::string::npos ? dumped.size() : end) - pos);
            if (number.find_first_of(".eE") == std::string_view::npos) {
                out += number;
            } else {
                double value = 0;
                std::from_chars(number.data(), number.data() + number.size(), value);
                out += format_json_float(value);
            }
            pos += number.size() - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// Deepest bracket nesting outside strings; checked before parsing so that no over-deep value
// is ever built.
int deepest_nesting(std::string_view bytes)
{
    int depth = 0;
    int deepest = 0;
    StringTracker strings;
    for (const char c : bytes) {
        if (strings.in_string(c))
            continue;
        if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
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
    return ordered_json(repaired_utf8(utf8)).dump(-1, ' ', true);
}

std::string format_settings_json(const ordered_json& value)
{
    constexpr int indent = 4;
    constexpr bool ascii_only = true;
    const std::string dumped = holds_invalid_utf8(value) ? with_repaired_utf8(value).dump(indent, ' ', ascii_only)
                                                         : value.dump(indent, ' ', ascii_only);
    return settings_file_text(dumped);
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
    // The parser would skip a byte-order mark silently; the file format forbids one. Bytes that
    // are not valid UTF-8 it rejects itself.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    // The parser takes a NUL byte for the end of the input and would ignore what follows; no
    // JSON text holds one.
    if (bytes.find('\0') != std::string_view::npos)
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
