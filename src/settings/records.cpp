/*
 * Wraps a JSON value as the settings record; json() exposes that value itself, uncopied.
 */
#include "settings/records.h"

AppSettings::AppSettings()
    : nlohmann::ordered_json(nlohmann::ordered_json::object())
{
}

// Parentheses, since braces could wrap the record in an array.
AppSettings::AppSettings(nlohmann::ordered_json record)
    : nlohmann::ordered_json(std::move(record))
{
}

const nlohmann::ordered_json& AppSettings::json() const
{
    return *this;
}

nlohmann::ordered_json& AppSettings::json()
{
    return *this;
}

bool operator==(const AppSettings& a, const AppSettings& b)
{
    return a.json() == b.json();
}
