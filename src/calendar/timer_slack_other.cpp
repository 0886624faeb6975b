#ifndef __linux__

#include "calendar/timer_slack.h"

// Windows already serves timed waits on its own timer ticks.
void allow_late_timer_wakes(std::chrono::nanoseconds)
{
}

#endif
