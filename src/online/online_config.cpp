/*
 * Copies the constants fixed at build time into one `OnlineConfig`, reading their text as UTF-8;
 * `usage.timeout` is not set here and keeps the default from its declaration.
 */
#include "online/online_config.h"

#include "online/build_config.h"

OnlineConfig build_online_config()
{
    OnlineConfig config;
    config.announcements.api_url = QString::fromUtf8(GAS_API_URL);
    config.announcements.product_code = QString::fromUtf8(PRODUCT_CODE);
    config.usage.enabled = GA4_ENABLE_TRACKING;
    config.usage.measurement_id = QString::fromUtf8(GA4_MEASUREMENT_ID);
    config.usage.api_secret = QString::fromUtf8(GA4_API_SECRET);
    config.usage.endpoint = QString::fromUtf8(GA4_ENDPOINT);
    config.usage.app_version = QString::fromUtf8(APP_VERSION);
    return config;
}
