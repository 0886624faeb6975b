#include "settings/json_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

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

constexpr std::size_t INDENT = 4;
constexpr std::size_t LINE_END = 2; // CR LF

// The escaped length of a text as the writer lays it out, quotes included: after repairing
// bad bytes (each one U+FFFD) and with every character outside printable ASCII escaped.
std::size_t string_size(std::string_view text)
{
    std::size_t size = 2;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const DecodedChar decoded = decode_utf8(text, pos);
        if (!decoded.valid || decoded.length == 2 || decoded.length == 3) {
            size += 6; // \uXXXX
        } else if (decoded.length == 4) {
            size += 12; // a surrogate pair
        } else {
            const char c = text[pos];
            if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
                size += 2;
            else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                size += 6;
            else
                size += 1;
        }
        pos += decoded.length;
    }
    return size;
}

// Adds up the layout of format_settings_json without writing it, and gives up once past the
// limit, so that a value laid out to gigabytes (deep lists of many empty lists) costs nothing.
class SizeCounter
{
public:
    explicit SizeCounter(std::size_t limit)
        : limit_(limit)
    {
    }

    // Nothing once past the limit.
    std::optional<std::size_t> total() const
    {
        return past_limit_ ? std::nullopt : std::optional<std::size_t>(total_);
    }

    // False once the total is past the limit.
    bool value(const ordered_json& value, int level)
    {
        const std::size_t inner = INDENT * static_cast<std::size_t>(level + 1);
        switch (value.type()) {
        case ordered_json::value_t::null: return add(4);
        case ordered_json::value_t::boolean: return add(value.get<bool>() ? 4 : 5);
        case ordered_json::value_t::number_integer: return add(std::to_string(value.get<std::int64_t>()).size());
        case ordered_json::value_t::number_unsigned: return add(std::to_string(value.get<std::uint64_t>()).size());
        case ordered_json::value_t::number_float: return add(format_json_float(value.get<double>()).size());
        case ordered_json::value_t::string: return add(string_size(value.get_ref<const std::string&>()));
        case ordered_json::value_t::array:
        case ordered_json::value_t::object: break;
        default: // binary: never read from a file, so never written to one
            past_limit_ = true;
            return false;
        }
        if (value.empty())
            return add(2);
        if (!add(1 + LINE_END))
            return false;
        std::size_t left = value.size();
        const auto member_end = [&] { return add(--left > 0 ? 1 + LINE_END : LINE_END); };
        if (value.is_array()) {
            for (const ordered_json& element : value)
                if (!add(inner) || !this->value(element, level + 1) || !member_end())
                    return false;
        } else {
            for (const auto& [key, member] : value.get_ref<const ordered_json::object_t&>())
                if (!add(inner + string_size(key) + 2) || !this->value(member, level + 1) || !member_end())
                    return false;
        }
        return add(INDENT * static_cast<std::size_t>(level) + 1);
    }

private:
    bool add(std::size_t bytes)
    {
        if (bytes > limit_ - total_)
            past_limit_ = true;
        else
            total_ += bytes;
        return !past_limit_;
    }

    const std::size_t limit_;
    std::size_t total_ = 0;
    bool past_limit_ = false;
};

} // namespace

int text_nesting_depth(std::string_view json_text)
{
    int depth = 0;
    int deepest = 0;
    StringTracker strings;
    for (const char c : json_text) {
        if (strings.in_string(c))
            continue;
        if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

int nesting_depth(const ordered_json& value)
{
    int deepest = 0;
    std::vector<std::pair<const ordered_json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured())
            continue;
        deepest = std::max(deepest, depth);
        for (const ordered_json& child : *node)
            pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

std::optional<std::size_t> formatted_size(const ordered_json& value, int level, std::size_t limit)
{
    SizeCounter counter(limit);
    counter.value(value, level);
    return counter.total();
}

std::string settings_file_refusal(const ordered_json& value, std::size_t max_bytes)
{
    // The reader's own limits, so that no save writes a file that the next start moves aside.
    if (nesting_depth(value) > MAX_JSON_NESTING)
        return "nested deeper than " + std::to_string(MAX_JSON_NESTING) + " levels";
    if (!formatted_size(value, 0, max_bytes))
        return "larger than the limit of " + std::to_string(max_bytes) + " bytes";
    return {};
}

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
    if (bytes.size() > MAX_SETTINGS_FILE_BYTES || text_nesting_depth(bytes) > MAX_JSON_NESTING)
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
