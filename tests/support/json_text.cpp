/*
 * Renders JSON as compact text for comparisons, either in its own key order or in sorted order.
 */
#include "support/json_text.h"

QString dumped(const nlohmann::ordered_json& value)
{
    return QString::fromStdString(value.dump());
}

QString dumped(const AppSettings& value)
{
    return dumped(value.json());
}

QString unordered(const nlohmann::ordered_json& value)
{
    // Parsing into nlohmann::json sorts the keys: {"b":1,"a":2} becomes {"a":2,"b":1}. Array order
    // still counts.
    return QString::fromStdString(nlohmann::json::parse(value.dump()).dump());
}
