/*
 * Builds the online configuration from two environment variables, filling in a service when its
 * own variable passes the loopback check.
 */
#include "loopback_online_config.h"

#include <QUrl>

#include <optional>

namespace {

std::optional<QString> loopback_address(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
    const QUrl url(value, QUrl::StrictMode);
    // An unset variable reads as empty text without a scheme and is refused, as are https and the
    // name localhost. Port and path are not looked at.
    if (url.scheme() != QLatin1String("http") || url.host() != QLatin1String("127.0.0.1"))
        return std::nullopt;
    return value;
}

} // namespace

OnlineConfig loopback_online_config()
{
    OnlineConfig config;
    // Just the version is taken from the regular configuration, none of its addresses or keys.
    config.usage.app_version = build_online_config().usage.app_version;
    if (const std::optional<QString> url = loopback_address("VELTRINO_TEST_ANNOUNCEMENTS_URL")) {
        config.announcements.api_url = *url;
        config.announcements.product_code = QStringLiteral("veltrino-test");
    }
    if (const std::optional<QString> endpoint = loopback_address("VELTRINO_TEST_USAGE_ENDPOINT")) {
        config.usage.enabled = true;
        config.usage.measurement_id = QStringLiteral("G-LOOPBACK");
        config.usage.api_secret = QStringLiteral("loopback-test-secret");
        config.usage.endpoint = *endpoint;
    }
    return config;
}
