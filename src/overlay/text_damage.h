#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextLayout>

#include <optional>

// One line of a laid-out document as painted: what it shows and where. The formats are those
// of the line's whole block, so a change of format marks every line of the block.
struct TextRow
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QTextBlockFormat block_format;
    QTextCharFormat char_format; // the block's own, which sets an empty block's height
    QRectF rect; // the line's box, as wide as the layout, in document coordinates

    bool operator==(const TextRow&) const = default;
};

// The document rectangles that must be painted again when `before` becomes `after`: those of
// the rows whose text or formats changed. None (repaint everything) when any row appeared,
// went away or moved, since then more than those rows changed place.
std::optional<QList<QRectF>> changed_rows(const QList<TextRow>& before, const QList<TextRow>& after);

// The changed rows narrowed to the characters that were edited on them, when every edit's
// place (`edits`, in document coordinates) is known and left the text around it where it was:
// each row to the span of the edits whose middle lies on it, widened by the row's height on
// either side for ink past the glyphs' advances (italics, accents) and for a neighbouring
// glyph that kerning or shaping may have changed. A row with no edit on it stays whole.
QList<QRectF> narrowed_rows(const QList<QRectF>& rows, const std::optional<QList<QRectF>>& edits);
