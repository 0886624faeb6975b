#pragma once

#include <chrono>

// The machine's offset from UTC at `at`, summer time included. Read afresh on every call, so a
// change of the system's zone shows at the next tick without a restart.
std::chrono::seconds local_utc_offset(std::chrono::sys_seconds at);
