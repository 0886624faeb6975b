#pragma once

#include <QMetaType>
#include <nlohmann/json.hpp>

// JSON values as columns of a QtTest data table.
Q_DECLARE_METATYPE(nlohmann::ordered_json)
