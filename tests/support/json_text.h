#pragma once

#include "settings/records.h"

#include <QString>

// JSON values as text, for comparisons whose failure message shows what differed.
QString dumped(const nlohmann::ordered_json& value);
QString dumped(const AppSettings& value);

// The same members whatever their order, for records whose key order is not the point.
QString unordered(const nlohmann::ordered_json& value);
