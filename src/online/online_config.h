#pragma once

#include "online/announcement_fetch.h"
#include "online/usage_events.h"

// Where the program's online services are and whether usage events are sent.
struct OnlineConfig
{
    AnnouncementService announcements;
    UsageEventService usage;
};

// The values fixed when the program was built (CMake cache variables, see the README).
OnlineConfig build_online_config();
