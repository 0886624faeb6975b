#include "ui/safe_rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace {

constexpr qsizetype MAX_BLOCK_CONTAINERS = 4;

// A document that answers every resource request with nothing and counts the requests. The
// document asks its own loadResource before any resource provider, and the default one reads
// local files, so it is replaced rather than given a provider.
class ResourceFreeDocument final : public QTextDocument
{
public:
    int requests = 0;

protected:
    QVariant loadResource(int, const QUrl&) override
    {
        ++requests;
        // Valid, so nothing else is asked.
        return QVariant(QByteArray());
    }
};

std::unique_ptr<ResourceFreeDocument> parse_without_resources(const QString& html)
{
    auto document = std::make_unique<ResourceFreeDocument>();
    document->setHtml(html);
    return document;
}

} // namespace

bool rich_text_requests_resources(const QString& html)
{
    const std::unique_ptr<ResourceFreeDocument> document = parse_without_resources(html);
    // Style sheets are asked for while parsing, image sizes while laying out.
    document->setTextWidth(400);
    document->documentLayout()->documentSize();
    if (document->requests > 0)
        return true;
    // Background images are asked for only when drawn.
    const QList<QTextFormat> formats = document->allFormats();
    return std::any_of(formats.begin(), formats.end(), [](const QTextFormat& format) {
        return format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl);
    });
}

bool rich_text_is_costly(const QString& html)
{
    qsizetype containers = 0;
    for (const char* tag : {"<table", "<ul", "<ol", "<blockquote"})
        containers += html.count(QLatin1String(tag), Qt::CaseInsensitive);
    return containers > MAX_BLOCK_CONTAINERS;
}

QString rich_text_to_plain(const QString& html)
{
    // An image leaves an object replacement character behind.
    return parse_without_resources(html)->toPlainText().remove(QChar::ObjectReplacementCharacter);
}
