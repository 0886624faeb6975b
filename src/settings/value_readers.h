#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Readers for values of a hand-edited settings file: each takes what is stored, of whatever
// type, and says what it reads as, so no caller meets a type error. A key's value, or its
// default, comes from value_or_default (setting_keys.h).

// The member `key` of `record`, or null when the record is not an object or lacks the key.
const nlohmann::ordered_json* find_value(const nlohmann::ordered_json& record, std::string_view key);

// A whole number: an integer, a fraction cut toward zero, or text holding a decimal integer
// (blanks around it allowed). Anything else reads as nothing.
std::optional<long long> read_whole_number(const nlohmann::ordered_json& value);

// A whole number above zero, such as a font size; anything else reads as nothing.
std::optional<long long> read_positive_whole_number(const nlohmann::ordered_json& value);

// A number as a double; anything that is not a JSON number reads as nothing.
std::optional<double> read_number(const nlohmann::ordered_json& value);

// The truth of a stored value: booleans as they are; numbers, texts, lists and maps are true
// when non-zero or non-empty; null is false.
bool read_flag(const nlohmann::ordered_json& value);

// Text as stored; a value that is not text reads as its JSON form.
QString read_text(const nlohmann::ordered_json& value);

struct Rgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// A "#rrggbb" colour read piecewise: characters 2-3, 4-5 and 6-7 as hexadecimal; the first
// character is not examined. Nothing when a piece is not two hexadecimal digits.
std::optional<Rgb> read_hex_rgb(const nlohmann::ordered_json& value);

// floor(percent * 255 / 100), the alpha of an opacity percentage. Not clamped.
int alpha_from_percent(double percent);

// Escapes the five characters that rich text would read as markup, the ampersand first.
QString escape_html(const QString& text);
