/*
 * Computes a timer delay that ends just past the next whole second.
 */
#include "overlay/tick_schedule.h"

using namespace std::chrono;

milliseconds delay_to_next_tick(system_clock::time_point now)
{
    const auto next_second = floor<seconds>(now) + seconds{1};
    // Rounded up, never early: at 12.3004 s, 704.6 ms becomes 705.
    return ceil<milliseconds>(next_second + TICK_AFTER_SECOND - now);
}
