/*
 * Registers itself as the handler of each listed scheme, appends what arrives, and unregisters the
 * same list at the end.
 */
#include "support/url_recorder.h"

#include <QDesktopServices>

namespace {

// A path such as C:/x parses as a URL of scheme "c".
constexpr const char* SCHEMES[] = {"http", "https", "file", "ftp", "mailto", "javascript", "c"};

} // namespace

UrlRecorder::UrlRecorder()
{
    for (const char* scheme : SCHEMES)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const char* scheme : SCHEMES)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::open(const QUrl& url)
{
    opened.append(url);
}
