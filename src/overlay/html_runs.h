#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Rich text split at its tags: markup[0] text[0] markup[1] ... text[n-1] markup[n], where each
// markup piece is the tags between two texts as written, and each text is what the document
// holds for the characters between them, entities decoded. Two rich texts with equal markup
// give documents of the same structure and formats, differing only in those texts.
struct HtmlRuns
{
    QStringList markup;
    QStringList text;
    // Where each text is spelt in the html: [spelt_from[i], spelt_to[i]), entities as written.
    QList<qsizetype> spelt_from;
    QList<qsizetype> spelt_to;
};

// The split, or none when a text might not reach the document as decoded here: white space
// that a document could collapse or drop (any at either end of a text, two in a row, any but a
// plain space), line and paragraph separators, control characters, entities other than the
// common named ones and plain numeric ones, a '<' that starts no tag, comments and
// declarations. None means "fill the document from the whole text"; it is never wrong, only
// slower.
std::optional<HtmlRuns> split_html_runs(const QString& html);
