#ifdef __linux__

#include "calendar/timer_slack.h"

#include <sys/prctl.h>

void allow_late_timer_wakes(std::chrono::nanoseconds slack)
{
    // Best effort: a refusal only leaves the default slack of 50 µs.
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack.count()));
}

#endif
