#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The text form of the settings file. Writing: 4-blank indentation, CR LF line ends, no line
// end after the last closing bracket, pure ASCII with \u escapes, keys in the order the value
// holds them. Reading: any JSON layout, but only valid UTF-8 without a byte-order mark.

// Lists and objects nested deeper than this make a file unreadable; deeper values would
// exhaust the stack of the recursive copy, compare and write of a record.
inline constexpr int MAX_JSON_NESTING = 512;

// A larger file is unreadable. The largest real file is some kilobytes (ten displays of five
// clocks and a few announcements); this leaves room for unknown keys while a file that is no
// settings file at all (a symlink to a device, a log) is refused before it is read whole.
inline constexpr std::size_t MAX_SETTINGS_FILE_BYTES = 4 * 1024 * 1024;

// The whole value laid out as the settings file holds it. Never throws on content: text that
// is not valid UTF-8 is written with U+FFFD in place of each bad byte, and a number that is
// not finite, which JSON cannot hold, as null.
std::string format_settings_json(const nlohmann::ordered_json& value);

// Why the settings file cannot hold `value` so that it reads back: nested deeper than
// MAX_JSON_NESTING or laid out larger than `max_bytes`. Empty when it can. Measured without
// writing anything, so a value that would lay out to gigabytes costs no memory.
std::string settings_file_refusal(const nlohmann::ordered_json& value, std::size_t max_bytes = MAX_SETTINGS_FILE_BYTES);

// Deepest nesting of lists and objects in `value` (a scalar 0, `[]` 1). Walked without recursion,
// so any value can be measured.
int nesting_depth(const nlohmann::ordered_json& value);

// The size of format_settings_json(value) with each line indented `level` steps more, as a
// member of a record at that depth is; nothing when it is larger than `limit`, where counting
// stops. `value` must nest at most MAX_JSON_NESTING deep.
std::optional<std::size_t> formatted_size(const nlohmann::ordered_json& value, int level, std::size_t limit);

// Deepest bracket nesting of a JSON text, strings skipped; for bytes not yet parsed.
int text_nesting_depth(std::string_view json_text);

// A double in the shortest decimal that reads back to the same value. With that value written
// as 0.ddd × 10^decpt: fixed notation, with at least one digit after the point, while
// -4 < decpt <= 16 (0.0001, 1000000000000000.0); else d.ddde±XX, the exponent that of the first
// digit, signed and of at least two digits (1e-05, 1e+16).
std::string format_json_float(double value);

// A JSON string literal, quotes included, escaped to printable ASCII.
std::string format_json_string(std::string_view utf8);

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The JSON object in `bytes`, or nothing when the bytes are more than MAX_SETTINGS_FILE_BYTES,
// begin with a UTF-8 byte-order mark, are not valid UTF-8, are not valid JSON (a NUL byte
// included), nest deeper than MAX_JSON_NESTING or hold anything but an object at the top level.
// A key given twice keeps its first place and its last value.
std::optional<nlohmann::ordered_json> parse_settings_object(std::string_view bytes);
