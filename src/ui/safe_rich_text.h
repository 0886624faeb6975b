#pragma once

#include <QString>

// Announcement messages come from a web service and are shown as rich text. Qt's rich-text
// engine reads local files for images, background images and style sheets (a label given
// <img src="/dev/zero"> never returned), so such markup is found here before a label sees it.

// Whether laying out or drawing `html` would make the rich-text engine ask for any resource.
// Parsed without loading anything.
bool rich_text_requests_resources(const QString& html);

// The text that `html` shows, without its markup; parsed without loading anything.
QString rich_text_to_plain(const QString& html);
