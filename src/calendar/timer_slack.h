#pragma once

#include <chrono>

// Lets the kernel end the calling thread's timed waits up to `slack` late, so that it can serve
// them with a wake it makes anyway. A no-op where the system has no such setting.
void allow_late_timer_wakes(std::chrono::nanoseconds slack);
