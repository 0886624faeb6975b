#pragma once

#include <chrono>

// How long after the system clock's second turns a tick aims to render: enough that a timer
// firing a little early, or a system clock slewed against the timer's, still reads the new second.
inline constexpr std::chrono::milliseconds TICK_AFTER_SECOND{5};

// Time from `now` to the next tick: just past the next whole second of the system clock, so that
// a clock showing seconds changes its digit with the system's whenever the program started.
std::chrono::milliseconds delay_to_next_tick(std::chrono::system_clock::time_point now);
