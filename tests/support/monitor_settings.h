#pragma once

#include "settings/records.h"

// The per-display defaults with some keys replaced or added.
MonitorSettings defaults_with(const nlohmann::ordered_json& changes);

// The per-display defaults without one key.
MonitorSettings defaults_without(const char* key);
