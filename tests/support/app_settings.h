#pragma once

#include "settings/records.h"

// The whole-settings defaults with some keys replaced or added (added keys go last).
AppSettings app_defaults_with(const nlohmann::ordered_json& changes);
