/*
 * Assembles the dialog's link line as rich text from the configured strings. Each link with a
 * target is added to a list of parts, which is joined at the end, so separators stand only between
 * links that exist. The mail link first passes through contact_mail_url, which sets the subject as
 * a query item.
 */
#include "ui/maker_links.h"

#include "settings/value_readers.h"
#include "ui/maker_links_config.h"

#include <QStringList>
#include <QUrlQuery>

MakerLinks configured_maker_links()
{
    return MakerLinks{QString::fromUtf8(MAKER_HOME_URL),
                      QString::fromUtf8(MAKER_HOME_CAPTION),
                      QString::fromUtf8(MAKER_TOOLS_URL),
                      QString::fromUtf8(MAKER_CONTACT_ADDRESS),
                      QString::fromUtf8(MAKER_MAIL_SUBJECT)};
}

QUrl contact_mail_url(const QString& address, const QString& subject)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    url.setQuery(query);
    return url;
}

QString link_line_html(const MakerLinks& links)
{
    const auto link = [](const QString& href, const QString& caption) {
        // Both values go into one `arg` call: chained calls would take a percent sequence such as
        // "%20" in the first address for a place marker.
        return QStringLiteral("<a href=\"%1\" style=\"color: #3b82f6; text-decoration: none;\">%2</a>")
            .arg(escape_html(href), escape_html(caption));
    };
    QStringList parts;
    if (!links.home_url.isEmpty()) {
        const QString caption = links.home_caption.isEmpty() ? QUrl(links.home_url).host() : links.home_caption;
        parts.append(QStringLiteral("🌐 公式HP: ") + link(links.home_url, caption));
    }
    if (!links.tools_url.isEmpty())
        parts.append(QStringLiteral("🛠️ ") + link(links.tools_url, QStringLiteral("便利ツールはこちら")));
    if (!links.contact_address.isEmpty()) {
        // Encoded as a URL first and escaped for HTML in `link` after that; the two cover
        // different characters.
        const QString mail = contact_mail_url(links.contact_address, links.mail_subject).toString(QUrl::FullyEncoded);
        parts.append(QStringLiteral("✉️ ") + link(mail, QStringLiteral("お問い合わせ")));
    }
    return parts.join(QStringLiteral(" | "));
}
