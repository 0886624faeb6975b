#pragma once

#include <QString>

// Announcement messages come from a web service and are shown as rich text. Qt's rich-text
// engine reads local files for images, background images and style sheets (a label given
// <img src="/dev/zero"> never returned), so such markup is found here before a label sees it.

// Whether laying out or drawing `html` would make the rich-text engine ask for any resource.
// Parsed without loading anything.
bool rich_text_requests_resources(const QString& html);

// Whether laying out `html` would take Qt's rich-text engine far longer than its size suggests:
// it lays out nested tables again at every level (130 of them in 2,000 characters had not been
// laid out after five minutes), and nested lists and quotes cost many times plain text. An
// announcement has no use for more than a few tables, lists and quotes.
bool rich_text_is_costly(const QString& html);

// The text that `html` shows, without its markup; parsed without loading anything.
QString rich_text_to_plain(const QString& html);
