#include "overlay/substituted_digits.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <map>

namespace {

bool is_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Text drawn by QTextLine::draw as its glyphs in the format's colour, and nothing else.
bool plain_format(const QTextCharFormat& format)
{
    return format.background().style() == Qt::NoBrush && !format.fontUnderline() && !format.fontOverline()
           && !format.fontStrikeOut() && format.underlineStyle() == QTextCharFormat::NoUnderline
           && format.textOutline().style() == Qt::NoPen && !format.isImageFormat()
           && format.verticalAlignment() == QTextCharFormat::AlignNormal;
}

// The format range of `layout` that holds [at, at + length), or none.
const QTextLayout::FormatRange* range_holding(const QList<QTextLayout::FormatRange>& ranges, int at, int length)
{
    for (const QTextLayout::FormatRange& range : ranges) {
        if (range.start <= at && at + length <= range.start + range.length)
            return &range;
    }
    return nullptr;
}

struct PlacedGlyph
{
    qreal x;
    quint32 glyph;
    QRawFont font;
};

// Every glyph of a laid-out line, left to right.
QList<PlacedGlyph> placed_glyphs(const QTextLine& line)
{
    QList<PlacedGlyph> placed;
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            placed.append({positions[i].x(), glyphs[i], run.rawFont()});
    }
    std::stable_sort(
        placed.begin(), placed.end(), [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x < b.x; });
    return placed;
}

// Where a glyph drawn at `origin` may leave ink: its box in the font's metrics, with room for
// what rasterising may add past it (a subpixel offset, an LCD filter, another rasteriser's hinting).
QRectF ink_box(const QRectF& glyph_box, QPointF origin, qreal line_height)
{
    const qreal margin = std::max(qreal(2), line_height / 8);
    return glyph_box.translated(origin).adjusted(-margin, -margin, margin, margin);
}

// Where any digit of `font` drawn at `origin` may leave ink.
QRectF digits_ink(const QRawFont& font, QPointF origin, qreal line_height)
{
    QRectF box;
    for (const quint32 glyph : font.glyphIndexesForString(QStringLiteral("0123456789")))
        box |= font.boundingRect(glyph);
    return ink_box(box, origin, line_height);
}

} // namespace

bool SubstitutedDigits::paintable(const QTextDocument& document)
{
    if (!plain_document)
        plain_document = plain(document);
    return *plain_document;
}

bool SubstitutedDigits::plain(const QTextDocument& document)
{
    const QTextFrameFormat frame = document.rootFrame()->frameFormat();
    if (!document.rootFrame()->childFrames().isEmpty() || frame.background().style() != Qt::NoBrush
        || frame.border() != 0)
        return false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (block.textList() || format.background().style() != Qt::NoBrush
            || format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)
            || block.text().contains(QChar::ObjectReplacementCharacter))
            return false;
        const QList<QTextLayout::FormatRange> ranges = block.textFormats();
        if (!std::all_of(ranges.cbegin(), ranges.cend(), [](const QTextLayout::FormatRange& r) {
                return plain_format(r.format);
            }))
            return false;
    }
    return true;
}

QChar SubstitutedDigits::at(const QTextDocument& document, int position) const
{
    const auto it = digits.constFind(position);
    return it != digits.constEnd() ? *it : document.characterAt(position);
}

std::optional<SubstitutedDigits::Span>
SubstitutedDigits::span_at(const QTextDocument& document, int position, int length)
{
    const QTextBlock block = document.findBlock(position);
    if (length == 0 || !block.isValid() || position + length > block.position() + block.length() - 1)
        return std::nullopt;
    const QTextLayout* layout = block.layout();
    const int in_block = position - block.position();
    const QTextLine line = layout->lineForTextPosition(in_block);
    if (!line.isValid() || in_block + length > line.textStart() + line.textLength())
        return std::nullopt;
    const QList<QTextLayout::FormatRange> ranges = block.textFormats();
    const QTextLayout::FormatRange* range = range_holding(ranges, in_block, length);
    // One glyph a character, in one font: that font's digits are what the probe checks.
    const QList<QGlyphRun> runs = line.glyphRuns(in_block, length);
    if (!range || runs.size() != 1 || runs.first().glyphIndexes().size() != length)
        return std::nullopt;
    return Span{range->format.font().resolve(document.defaultFont()),
                runs.first().rawFont(),
                block.position(),
                block.position() + block.length() - 1,
                {}};
}

bool SubstitutedDigits::can_show(const QTextDocument& document, int position, const QString& shown)
{
    const int length = int(shown.size());
    // The layout stays as it is while digits are substituted, and so does what it says here.
    const qint64 key = (qint64(position) << 32) | length;
    auto span = spans.find(key);
    if (span == spans.end())
        span = spans.insert(key, span_at(document, position, length));
    if (!*span)
        return false;
    Span& fits = **span;
    // Each character either stays or is a digit that becomes another, among neighbours (as
    // shown then) beside which any digit keeps its place.
    for (int i = 0; i < length; ++i) {
        const QChar now = at(document, position + i);
        if (now == shown[i])
            continue;
        if (!is_digit(now) || !is_digit(shown[i]))
            return false;
        const int before = position + i - 1;
        const int after = position + i + 1;
        const QChar left = before < fits.block_start ? QChar() : i > 0 ? shown[i - 1] : at(document, before);
        const QChar right = after >= fits.block_end ? QChar() : i + 1 < length ? shown[i + 1] : at(document, after);
        // Every pair of digits is in the probe: a digit beside the changing one is any digit.
        const auto neighbour = [](QChar c) { return is_digit(c) ? QChar(u'0') : c; };
        const quint32 between = (quint32(neighbour(left).unicode()) << 16) | neighbour(right).unicode();
        auto fit = fits.fits_between.constFind(between);
        if (fit == fits.fits_between.constEnd()) {
            // Asked every tick: the font's key alone costs more than the rest of the check.
            const std::optional<QRawFont> digit_font = plain_digits(fits.font, neighbour(left), neighbour(right));
            fit = fits.fits_between.insert(between, digit_font && fits.raw_font == *digit_font);
        }
        if (!*fit)
            return false;
    }
    return true;
}

void SubstitutedDigits::show(const QTextDocument& document, int position, const QString& shown)
{
    // A place once substituted stays so, even when it shows the document's own digit again: the
    // places, and so the cached runs, then change only when a digit changes for the first time.
    for (int i = 0; i < int(shown.size()); ++i) {
        if (at(document, position + i) != shown[i])
            digits.insert(position + i, shown[i]);
    }
}

std::optional<QRectF> SubstitutedDigits::ink_reach(const QTextDocument& document, int position)
{
    if (const auto it = inks.constFind(position); it != inks.constEnd())
        return *it;
    std::optional<QRectF> reach;
    const QTextBlock block = document.findBlock(position);
    if (block.isValid()) {
        const QTextLayout* layout = block.layout();
        const int at = position - block.position();
        const QTextLine line = layout->lineForTextPosition(at);
        const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns(at, 1) : QList<QGlyphRun>();
        if (runs.size() == 1 && runs.first().positions().size() == 1) {
            reach = digits_ink(
                runs.first().rawFont(), layout->position() + runs.first().positions().first(), line.height());
        }
    }
    inks.insert(position, reach);
    return reach;
}

bool SubstitutedDigits::isEmpty() const
{
    return digits.isEmpty();
}

void SubstitutedDigits::write_into(QTextDocument& document)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (auto it = digits.cbegin(); it != digits.cend(); ++it) {
        if (document.characterAt(it.key()) == it.value())
            continue;
        cursor.setPosition(it.key());
        cursor.setPosition(it.key() + 1, QTextCursor::KeepAnchor);
        cursor.insertText(QString(it.value()), cursor.charFormat());
    }
    cursor.endEditBlock();
    clear();
}

void SubstitutedDigits::clear()
{
    digits.clear();
    spans.clear();
    inks.clear();
    plain_document.reset();
    pieces.clear();
    pieces_places = 0;
}

std::optional<QRawFont> SubstitutedDigits::plain_digits(const QFont& font, QChar left, QChar right)
{
    const QString key = font.key() + QChar(0) + left + right;
    if (const auto it = checked_fonts.constFind(key); it != checked_fonts.constEnd())
        return *it;

    // Every digit after `left` and before `right`, and every pair of digits.
    QString probe;
    for (char d = '0'; d <= '9'; ++d) {
        if (!left.isNull())
            probe += left;
        probe += QLatin1Char(d);
    }
    for (int pair = 0; pair < 100; ++pair)
        probe += QString::asprintf("%02d", pair);
    for (char d = '0'; d <= '9'; ++d) {
        probe += QLatin1Char(d);
        if (!right.isNull())
            probe += right;
    }
    QTextLayout layout(probe, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<PlacedGlyph> placed = line.isValid() ? placed_glyphs(line) : QList<PlacedGlyph>();

    // One glyph a character, each digit always the same glyph of one font with one advance for
    // all, and each neighbour with one advance before any digit: then no kerning or ligature
    // tells the digits apart, and any digit can stand where another stood.
    std::optional<QRawFont> digit_font;
    if (placed.size() == probe.size()) {
        bool uniform = true;
        std::map<char16_t, quint32> glyph_of;
        std::map<char16_t, qreal> advance_before_digit;
        std::optional<qreal> digit_advance;
        for (qsizetype i = 0; uniform && i < placed.size(); ++i) {
            const char16_t c = probe[i].unicode();
            const bool digit = is_digit(probe[i]);
            if (digit) {
                if (!digit_font)
                    digit_font = placed[i].font;
                uniform = glyph_of.try_emplace(c, placed[i].glyph).first->second == placed[i].glyph
                          && placed[i].font == *digit_font;
            }
            if (!uniform || i + 1 == placed.size())
                continue;
            const qreal advance = placed[i + 1].x - placed[i].x;
            if (digit) {
                if (!digit_advance)
                    digit_advance = advance;
                uniform = advance == *digit_advance;
            } else if (is_digit(probe[i + 1])) {
                uniform = advance_before_digit.try_emplace(c, advance).first->second == advance;
            }
        }
        if (!uniform)
            digit_font.reset();
    }
    checked_fonts.insert(key, digit_font);
    return digit_font;
}

void SubstitutedDigits::cut_pieces(const QTextDocument& document) const
{
    pieces.clear();
    pieces_places = digits.size();
    pieces_width = document.textWidth();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QList<QTextLayout::FormatRange> ranges = block.textFormats();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF box = line.rect();
            const int line_end = line.textStart() + line.textLength();
            for (const QTextLayout::FormatRange& range : ranges) {
                const int from = std::max(line.textStart(), range.start);
                const int to = std::min(line_end, range.start + range.length);
                const QBrush brush = range.format.foreground();
                const std::optional<QPen> pen
                    = brush.style() == Qt::NoBrush ? std::nullopt : std::optional<QPen>(QPen(brush, 0));
                // Spans of the document's own characters whole, substituted digits one by one.
                const auto add = [&](int start, int end, int place) {
                    for (const QGlyphRun& run : line.glyphRuns(start, end - start)) {
                        Piece piece{layout->position(), {}, pen, run, place, {}, {}};
                        const QRawFont font = run.rawFont();
                        const QList<quint32> glyphs = run.glyphIndexes();
                        const QList<QPointF> positions = run.positions();
                        if (place >= 0) {
                            // One glyph, whichever digit it shows.
                            piece.digit_glyphs = font.glyphIndexesForString(QStringLiteral("0123456789"));
                            piece.reach = digits_ink(font, layout->position() + positions.first(), box.height());
                        } else {
                            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                                piece.inks.append(ink_box(
                                    font.boundingRect(glyphs[g]), layout->position() + positions[g], box.height()));
                                piece.reach |= piece.inks.last();
                            }
                        }
                        pieces.append(piece);
                    }
                };
                int span = from;
                for (int at = from; at < to; ++at) {
                    const int place = block.position() + at;
                    if (!digits.contains(place))
                        continue;
                    if (at > span)
                        add(span, at, -1);
                    add(at, at + 1, place);
                    span = at + 1;
                }
                if (to > span)
                    add(span, to, -1);
            }
        }
    }
}

// A line mostly outside a repainted digit would otherwise cost a glyph lookup and a clipped blit
// for each of its glyphs.
void SubstitutedDigits::draw_near(QPainter& painter, const Piece& piece, const QRectF& clip)
{
    if (clip.contains(piece.reach)) {
        painter.drawGlyphRun(piece.origin, piece.run);
        return;
    }
    const QList<QPointF> positions = piece.run.positions();
    const QList<quint32> glyphs = piece.run.glyphIndexes();
    QList<QPointF> near_positions;
    QList<quint32> near_glyphs;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (!piece.inks[i].intersects(clip))
            continue;
        near_positions.append(positions[i]);
        near_glyphs.append(glyphs[i]);
    }
    if (near_glyphs.isEmpty())
        return;
    QGlyphRun run = piece.run;
    run.setGlyphIndexes(near_glyphs);
    run.setPositions(near_positions);
    painter.drawGlyphRun(piece.origin, run);
}

void SubstitutedDigits::paint(QPainter& painter,
                              const QTextDocument& document,
                              const QColor& text_color,
                              const QRegion& clip) const
{
    // Cut anew when a place is substituted for the first time or the text is laid out anew.
    if (pieces_width != document.textWidth() || pieces_places != digits.size())
        cut_pieces(document);
    // A tick repaints a few digits, and most pieces lie outside even the area's bounding box.
    const QRectF bounds = clip.boundingRect();
    QList<QRectF> rects;
    for (const QRect& rect : clip)
        rects.append(rect);
    for (const Piece& piece : std::as_const(pieces)) {
        if (!piece.reach.intersects(bounds))
            continue;
        // The part of the repainted area in this piece's reach: repainted digits of other lines
        // widen the area's bounding box but not that part.
        QRectF near;
        for (const QRectF& rect : std::as_const(rects)) {
            if (piece.reach.intersects(rect))
                near |= piece.reach.intersected(rect);
        }
        if (near.isEmpty())
            continue;
        painter.setPen(piece.pen ? *piece.pen : QPen(text_color));
        if (piece.place < 0) {
            draw_near(painter, piece, near);
            continue;
        }
        QGlyphRun run = piece.run;
        const QChar digit = digits.value(piece.place);
        run.setGlyphIndexes({piece.digit_glyphs.value(digit.unicode() - u'0')});
        painter.drawGlyphRun(piece.origin, run);
    }
}
