#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QRegion>
#include <QString>
#include <QTextDocument>

#include <optional>

// Digits shown in place of those a laid-out document holds, so that a new second costs neither
// a layout nor a shaping of its lines. Qt lays a block out and shapes it whole whenever any of
// its characters changes, which is most of a tick's cost; a digit of a font whose digits share
// one advance and take part in no kerning or ligature can instead be drawn where the old one
// was, with the same glyph that shaping would have chosen.
//
// The document is then painted from its laid-out glyph runs, which covers plain coloured text
// only: anything else (backgrounds, decorations, lists, images, rules, tables) is left to the
// document's own painting, and the digits are written into the document first.
class SubstitutedDigits
{
public:
    // Whether paint() draws `document` as its layout would.
    bool paintable(const QTextDocument& document);

    // The character shown at `position`: a substituted digit or the document's own.
    QChar at(const QTextDocument& document, int position) const;

    // Whether [position, position + digits.size()) may show `digits` without a new layout: each
    // character stays or is a digit that becomes another, in one line of one format, in a font
    // whose digits keep their places beside the characters around them.
    bool can_show(const QTextDocument& document, int position, const QString& digits);
    void show(const QTextDocument& document, int position, const QString& digits);
    // Where any digit shown at `position` may leave ink, in document coordinates: the ten
    // digits' boxes at the place's glyph origin, with room for antialiasing and hinting. None
    // when the place is not one glyph of a laid-out line.
    std::optional<QRectF> ink_reach(const QTextDocument& document, int position);

    bool isEmpty() const;
    // Writes the substituted digits into the document, which then lays their blocks out, and
    // forgets them.
    void write_into(QTextDocument& document);
    // Forgets the digits and what was learnt of the document's layout: for a document that
    // changes.
    void clear();

    // Paints the laid-out document with the substituted digits, as QTextDocumentLayout::draw
    // paints it with `text_color` for text without a colour of its own. Glyphs whose ink, a
    // line's height wider, misses `clip` (document coordinates) are left out.
    void paint(QPainter& painter, const QTextDocument& document, const QColor& text_color, const QRegion& clip) const;

private:
    // A span of characters in one line and one plain format, a glyph each in one font.
    struct Span
    {
        QFont font; // of the format
        QRawFont raw_font; // that the layout draws the span with
        int block_start;
        int block_end; // the position of the block's end
        // Neighbours (left << 16 | right) -> whether the span's digits keep their places beside them.
        QHash<quint32, bool> fits_between;
    };
    static bool plain(const QTextDocument& document);
    static std::optional<Span> span_at(const QTextDocument& document, int position, int length);
    // The font that draws the digits of `font`, when they share one advance and shape as single
    // glyphs at their advances, next to each other and to `left` and `right`; else none.
    std::optional<QRawFont> plain_digits(const QFont& font, QChar left, QChar right);

    // What paint() draws: a line's glyph runs in one colour, or the run of one substituted digit.
    struct Piece
    {
        QPointF origin; // the layout's position
        QRectF reach; // in document coordinates: where the piece may leave ink, whatever digit it shows
        std::optional<QPen> pen; // none: the text colour
        QGlyphRun run;
        int place = -1; // the substituted digit's document position, or -1
        QList<quint32> digit_glyphs; // of '0' to '9' in the run's font, for a digit's run
        QList<QRectF> inks; // where each glyph may leave ink, in document coordinates; not for a digit's run
    };
    // Splits the laid-out lines into pieces, each substituted digit a piece of its own.
    void cut_pieces(const QTextDocument& document) const;
    // Draws the glyphs of a piece whose ink may reach `clip`.
    static void draw_near(QPainter& painter, const Piece& piece, const QRectF& clip);

    QHash<int, QChar> digits; // document position -> digit shown there
    std::optional<bool> plain_document; // paintable(), once asked
    QHash<qint64, std::optional<Span>> spans; // position and length -> span_at(), once asked
    QHash<int, std::optional<QRectF>> inks; // position -> ink_reach(), once asked
    mutable QList<Piece> pieces; // for pieces_places substituted places, at pieces_width
    mutable qsizetype pieces_places = 0;
    mutable qreal pieces_width = -2;
    QHash<QString, std::optional<QRawFont>> checked_fonts; // font key and neighbours -> plain_digits
};
