#include "overlay/clock_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

#include <QtMath>

namespace {

// Text whose characters are shown in their own order, left to right: changing some of them
// moves no other.
bool left_to_right_only(QStringView text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI: return false;
        default: break;
        }
    }
    return true;
}

// Where document[position, position + length) lies on its line, in document coordinates; none
// when it is not on one laid-out line of left-to-right text.
std::optional<QRectF> place_of(const QTextDocument& document, int position, int length)
{
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid() || block.textDirection() != Qt::LeftToRight || !left_to_right_only(block.text()))
        return std::nullopt;
    const QTextLayout* layout = block.layout();
    const int at = position - block.position();
    const QTextLine line = layout->lineForTextPosition(at);
    if (!line.isValid() || at + length > line.textStart() + line.textLength())
        return std::nullopt;
    const qreal from = line.cursorToX(at);
    const qreal to = line.cursorToX(at + length);
    return QRectF(from, line.y(), to - from, line.height()).translated(layout->position());
}

} // namespace

ClockLabel::ClockLabel(QWidget* parent)
    : QLabel(parent)
{
    document.setUndoRedoEnabled(false);
}

Qt::Alignment ClockLabel::visual_alignment() const
{
    return QStyle::visualAlignment(document.defaultTextOption().textDirection(), alignment());
}

// Plain text and no text at all are QLabel's own: it draws them without a document, cheaply.
bool ClockLabel::shows_rich_text() const
{
    return !text().isEmpty()
           && (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())));
}

void ClockLabel::sync_document() const
{
    const bool same_style = document_filled && document_font == font() && document_alignment == alignment();
    if (same_style && document_text == text())
        return;
    write_digits();
    // Usually a new second: the same markup with other digits. Edited in place, the document
    // lays out only the blocks whose text changed, at the width it has.
    if (same_style) {
        if (std::optional<DocumentRuns::Plan> plan = runs.plan(text())) {
            QList<std::optional<QRectF>> before;
            for (const DocumentRuns::Edit& edit : plan->edits)
                before.append(place_of(document, edit.position, edit.removed));
            runs.apply(document, *plan);
            // An edit whose place moved shifted the text after it: its row is painted whole.
            edited_places.emplace();
            for (qsizetype i = 0; i < plan->edits.size() && edited_places; ++i) {
                const DocumentRuns::Edit& edit = plan->edits[i];
                const std::optional<QRectF> after = place_of(document, edit.new_position, int(edit.added.size()));
                if (after && after == before[i])
                    edited_places->append(*after);
                else
                    edited_places.reset();
            }
            document_text = text();
            measure();
            return;
        }
    }
    edited_places.reset();

    const bool refill = !document_filled || document_text != text() || document_font != font();
    // A null page size keeps the document from laying itself out after each step below.
    document.setPageSize(QSizeF(0, 0));
    if (refill) {
        document.setDefaultFont(font());
        document.setHtml(text());
        // A block's text layout drops its shaped glyphs once laid out, so painting would shape
        // every line a second time; keeping them costs a few kilobytes.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        runs.map(document, text());
        document_text = text();
        document_font = font();
        document_filled = true;
    }
    QTextOption option = document.defaultTextOption();
    option.setAlignment(alignment());
    option.setWrapMode(QTextOption::ManualWrap);
    document.setDefaultTextOption(option);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setMargin(0);
    document.rootFrame()->setFrameFormat(frame);
    document_alignment = alignment();
    measure();
}

void ClockLabel::measure() const
{
    // Lay out once, at the width of the last paint: without word wrap the lines, and so the
    // height and the widest line (the ideal width), do not depend on the width, and the next
    // paint usually has that width again (a new second changes digits, not widths), so it needs
    // no second layout. Tables (from a user's template) may size themselves by the width; they,
    // and a label not painted yet, are measured without a width as QLabel measures.
    const bool width_free = painted_width >= 0 && document.rootFrame()->childFrames().isEmpty();
    const qreal width = width_free ? painted_width : -1;
    // Setting even the same width lays the whole document out again.
    if (document.textWidth() != width || document.pageSize().isNull())
        document.setTextWidth(width);
    natural_size = width_free ? QSizeF(document.idealWidth(), document.documentLayout()->documentSize().height())
                              : document.size();
}

QSize ClockLabel::sizeHint() const
{
    if (!shows_rich_text())
        return QLabel::sizeHint();
    ensurePolished(); // the style sheet's padding arrives as contents margins when polished
    sync_document();
    int hextra = 2 * margin();
    int vextra = hextra;
    int extra_indent = indent();
    if (extra_indent < 0 && frameWidth() != 0)
        extra_indent = x_width() - margin() * 2;
    if (extra_indent > 0) {
        const Qt::Alignment align = visual_alignment();
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += extra_indent;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += extra_indent;
    }
    const QMargins m = contentsMargins();
    const QSize text_size(qCeil(natural_size.width()) + hextra + m.left() + m.right(),
                          qCeil(natural_size.height()) + vextra + m.top() + m.bottom());
    return text_size.expandedTo(minimumSize());
}

// Without word wrap the text has one size whatever the width.
QSize ClockLabel::minimumSizeHint() const
{
    return shows_rich_text() ? sizeHint() : QLabel::minimumSizeHint();
}

int ClockLabel::heightForWidth(int width) const
{
    return shows_rich_text() ? sizeHint().height() : QLabel::heightForWidth(width);
}

int ClockLabel::x_width() const
{
    // Asked several times a tick; the font's metrics are looked up only when the font changes.
    if (!x_width_font || !(*x_width_font == font())) {
        x_width_font = font();
        x_width_of_font = fontMetrics().horizontalAdvance(u'x');
    }
    return x_width_of_font;
}

QRect ClockLabel::document_rect() const
{
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int shift = indent();
    if (shift < 0 && frameWidth() != 0)
        shift = x_width() / 2 - margin();
    if (shift > 0) {
        const Qt::Alignment align = visual_alignment();
        if (align & Qt::AlignLeft)
            rect.setLeft(rect.left() + shift);
        if (align & Qt::AlignRight)
            rect.setRight(rect.right() - shift);
        if (align & Qt::AlignTop)
            rect.setTop(rect.top() + shift);
        if (align & Qt::AlignBottom)
            rect.setBottom(rect.bottom() - shift);
    }
    return rect;
}

// The text layout aligns lines horizontally; the vertical place is the label's to choose.
QRect ClockLabel::text_place() const
{
    const QRect area = document_rect();
    const qreal text_height = document.documentLayout()->documentSize().height();
    qreal top = 0;
    if (alignment() & Qt::AlignVCenter)
        top = qMax((area.height() - text_height) / 2, qreal(0));
    else if (alignment() & Qt::AlignBottom)
        top = qMax(area.height() - text_height, qreal(0));
    return QRectF(area.x(), area.y() + top, area.width(), area.height()).toAlignedRect();
}

QList<TextRow> ClockLabel::rows() const
{
    QList<TextRow> rows;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        const QList<QTextLayout::FormatRange> formats = block.textFormats();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            rows.append({text.mid(line.textStart(), line.textLength()),
                         formats,
                         block.blockFormat(),
                         block.charFormat(),
                         line.rect().translated(layout->position())});
        }
    }
    return rows;
}

void ClockLabel::show_text(const QString& html)
{
    if (html == text())
        return;
    // Rows are known to be where they were painted only in a document laid out at the painted
    // width; tables (from a user's template) may size themselves by their content.
    const bool laid_out_as_painted = isVisible() && updatesEnabled() && shows_rich_text() && document_filled
                                     && painted_width >= 0 && document.textWidth() == painted_width
                                     && painted_width == document_rect().width()
                                     && document.rootFrame()->childFrames().isEmpty();
    if (!laid_out_as_painted) {
        setText(html);
        return;
    }
    if (show_digits(html))
        return;
    write_digits();
    const QList<TextRow> before = rows();
    const QRect place = text_place();
    // setText asks to repaint the whole label; the rows that changed are known only after it.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(html);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (!shows_rich_text()) {
        update();
        return;
    }
    sync_document();
    const std::optional<QList<QRectF>> changed = changed_rows(before, rows());
    if (!changed || text_place() != place || document.textWidth() != painted_width
        || !document.rootFrame()->childFrames().isEmpty()) {
        update();
        return;
    }
    update_rows(*changed);
}

void ClockLabel::update_rows(const QList<QRectF>& changed)
{
    const QRect place = text_place();
    const QList<QRectF> narrowed = narrowed_rows(changed, edited_places);
    for (qsizetype i = 0; i < narrowed.size(); ++i) {
        const QRectF& row = narrowed[i];
        // Half a row above and below: ink may reach past the line's box (accents,
        // antialiasing, italic overhang), and repainting a little more is harmless. A row
        // not narrowed is repainted across the label's width.
        const qreal slack = row.height() / 2;
        const bool whole = row == changed[i];
        const qreal left = whole ? 0 : place.x() + row.left();
        const qreal right = whole ? width() : place.x() + row.right();
        update(QRectF(left, place.y() + row.top() - slack, right - left, row.height() + 2 * slack).toAlignedRect());
    }
}

bool ClockLabel::show_digits(const QString& html)
{
    std::optional<DocumentRuns::Plan> plan = runs.plan(html);
    if (!plan || plan->edits.isEmpty() || !digits.paintable(document))
        return false;
    QList<QRectF> inks; // where the digits that change may leave ink, in document coordinates
    for (const DocumentRuns::Edit& edit : std::as_const(plan->edits)) {
        if (edit.removed != edit.added.size() || !digits.can_show(document, edit.position, edit.added))
            return false;
        // Only in left-to-right text does a digit keep its place; the layout stays as it is
        // while digits are substituted, and so does the answer.
        const qint64 key = (qint64(edit.position) << 32) | edit.removed;
        auto in_place = digits_in_place.constFind(key);
        if (in_place == digits_in_place.constEnd())
            in_place = digits_in_place.insert(key, place_of(document, edit.position, edit.removed).has_value());
        if (!*in_place)
            return false;
        for (int i = 0; i < edit.removed; ++i) {
            if (digits.at(document, edit.position + i) == edit.added[i])
                continue;
            const std::optional<QRectF> ink = digits.ink_reach(document, edit.position + i);
            if (!ink)
                return false;
            inks.append(*ink);
        }
    }
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(html);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    for (const DocumentRuns::Edit& edit : std::as_const(plan->edits))
        digits.show(document, edit.position, edit.added);
    runs.adopt(std::move(*plan));
    document_text = text();
    // Only the changed digits' pixels differ from the last frame: a row's width of background
    // and glyphs, blended and sent to the window system, was most of a tick's cost.
    const QPointF origin = text_place().topLeft();
    for (const QRectF& ink : std::as_const(inks))
        update(ink.translated(origin).toAlignedRect());
    return true;
}

void ClockLabel::write_digits() const
{
    if (!digits.isEmpty())
        digits.write_into(document);
    else
        digits.clear(); // what it learnt of the layout is about to be out of date
    digits_in_place.clear();
}

void ClockLabel::paintEvent(QPaintEvent* event)
{
    if (!shows_rich_text()) {
        QLabel::paintEvent(event);
        return;
    }
    sync_document();
    QPainter painter(this);
    // A frameless label's frame draws nothing, but asking the style sheet's style for it costs
    // as much as the digits a tick repaints.
    if (frameShape() != QFrame::NoFrame)
        drawFrame(&painter);

    painted_width = document_rect().width();
    if (document.textWidth() != painted_width)
        document.setTextWidth(painted_width);
    const QRectF place = text_place();

    QStyleOption option;
    option.initFrom(this);
    // As QLabel, the text takes the foreground role's colour.
    const QPalette::ColorRole text_role
        = foregroundRole() != QPalette::Text && isEnabled() ? foregroundRole() : QPalette::Text;

    painter.translate(place.topLeft());
    painter.setClipRect(place.translated(-place.x(), -place.y()));
    if (!digits.isEmpty()) {
        digits.paint(
            painter, document, option.palette.color(text_role), event->region().translated(-place.topLeft().toPoint()));
        return;
    }
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    if (text_role != QPalette::Text)
        context.palette.setColor(QPalette::Text, option.palette.color(text_role));
    document.documentLayout()->draw(&painter, context);
}
