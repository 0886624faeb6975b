#pragma once

#include "online/online_config.h"

// The online services of the loopback test program: addresses from the environment, taken
// only when they name http://127.0.0.1, with a measurement id and secret of its own. Anything
// else leaves the service off, so this build can never send to the outside.
//   VELTRINO_TEST_ANNOUNCEMENTS_URL  the announcements service
//   VELTRINO_TEST_USAGE_ENDPOINT     the usage-event collection service's base address
OnlineConfig loopback_online_config();
