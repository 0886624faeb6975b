/*
 * Picks a display's feed address from its settings and turns the webcal scheme into https. The two
 * steps are separate, so feed_url() gives the address with its scheme as stored.
 */
#include "calendar/feed_address.h"

#include "settings/setting_keys.h"

namespace {

constexpr QStringView WEBCAL_PREFIX = u"webcal://";

} // namespace

QString feed_url(const MonitorSettings& monitor)
{
    const nlohmann::ordered_json* url = stored_value(monitor, keys::ICAL_URL);
    // The type check must come first, as get_ref throws on a value that is not a string.
    if (url && url->is_string()) {
        const QString trimmed = QString::fromStdString(url->get_ref<const std::string&>()).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    const nlohmann::ordered_json* urls = stored_value(monitor, keys::ICAL_URLS);
    if (!urls || !urls->is_array())
        return {};
    for (const auto& entry : *urls) {
        if (!entry.is_string())
            continue;
        const QString text = QString::fromStdString(entry.get_ref<const std::string&>());
        if (!text.trimmed().isEmpty())
            return text;
    }
    return {};
}

QString rewrite_webcal(const QString& url)
{
    // Only the prefix is replaced; the rest is kept character for character.
    if (url.startsWith(WEBCAL_PREFIX))
        return QStringLiteral("https://") + url.mid(WEBCAL_PREFIX.size());
    return url;
}
