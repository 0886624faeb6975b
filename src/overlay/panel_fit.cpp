#include "overlay/panel_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace {

const QString ELLIPSIS = QStringLiteral("…");

std::unique_ptr<QTextDocument> laid_out(const QString& html, const QFont& font)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font);
    // As QLabel lays rich text out: no margin of its own, no wrapping.
    document->setDocumentMargin(0);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    document->setHtml(html);
    return document;
}

struct WideLine
{
    QTextBlock block;
    int line = 0;
    qreal excess = 0; // by how much it is too wide
};

// The last line wider than `width`, if any.
std::optional<WideLine> last_wide_line(QTextDocument& document, qreal width)
{
    document.size(); // lays the whole document out
    std::optional<WideLine> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const qreal indent = block.blockFormat().leftMargin() + block.blockFormat().rightMargin();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const qreal used = layout->lineAt(i).naturalTextWidth() + indent;
            if (used > width + 0.5)
                found = WideLine{block, i, used - width};
        }
    }
    return found;
}

qreal ellipsis_width(const QTextBlock& block, int position)
{
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + position);
    return QFontMetricsF(cursor.charFormat().font()).horizontalAdvance(ELLIPSIS);
}

void replace(const QTextBlock& block, int from, int to, const QString& text)
{
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + from);
    cursor.setPosition(block.position() + to, QTextCursor::KeepAnchor);
    // The ellipsis takes the format of the text before it.
    const QTextCharFormat format = cursor.charFormat();
    cursor.removeSelectedText();
    cursor.insertText(text, format);
}

// Cuts the line's widest fitting start out of [from, to) and puts "…" in the place of the rest;
// false when even the whole range is not enough.
bool elide_range(const WideLine& wide, int from, int to)
{
    const QTextLayout* layout = wide.block.layout();
    const QTextLine line = layout->lineAt(wide.line);
    const qreal needed = wide.excess + ellipsis_width(wide.block, from);
    const qreal end_x = line.cursorToX(to);
    for (int cut = layout->previousCursorPosition(to); cut >= from; cut = layout->previousCursorPosition(cut)) {
        if (end_x - line.cursorToX(cut) >= needed) {
            replace(wide.block, cut, to, ELLIPSIS);
            return true;
        }
        if (cut == from)
            break;
    }
    return false;
}

void elide(const WideLine& wide, const QStringList& titles)
{
    const QTextLine line = wide.block.layout()->lineAt(wide.line);
    const int start = line.textStart();
    int end = start + line.textLength();
    // The line break that ends the line stays, and with it the lines below.
    if (end > start && wide.block.text().at(end - 1) == QChar::LineSeparator)
        --end;
    const QString text = wide.block.text().mid(start, end - start);
    for (const QString& title : titles) {
        const int at = title.isEmpty() ? -1 : static_cast<int>(text.indexOf(title));
        if (at < 0)
            continue;
        if (elide_range(wide, start + at, start + at + static_cast<int>(title.size())))
            return;
        // Even without its title the line is too wide: the title gives way, the end follows.
        replace(wide.block, start + at, start + at + static_cast<int>(title.size()), ELLIPSIS);
        return;
    }
    if (!elide_range(wide, start, end))
        replace(wide.block, start, end, ELLIPSIS);
}

// Removes the block with the separator before it (after it, for the first block).
void drop_block(QTextDocument& document, const QTextBlock& block)
{
    QTextCursor cursor(&document);
    if (block.previous().isValid()) {
        cursor.setPosition(block.position() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

// Removes the block's last line, and the line break before it; false when it has one line.
bool drop_last_line(const QTextBlock& block)
{
    const QString text = block.text();
    const int separator = static_cast<int>(text.lastIndexOf(QChar::LineSeparator));
    if (separator < 0)
        return false;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + separator);
    cursor.setPosition(block.position() + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return true;
}

} // namespace

QSizeF rich_text_size(const QString& html, const QFont& font)
{
    return laid_out(html, font)->size();
}

QString
fit_rich_text(const QString& html, const QFont& font, QSize room, const QStringList& titles, bool countdown_on_top)
{
    const std::unique_ptr<QTextDocument> document = laid_out(html, font);
    const QSizeF natural = document->size();
    if (natural.width() <= room.width() + 0.5 && natural.height() <= room.height() + 0.5)
        return html;

    // Longest first, so that a title holding another is found whole.
    QStringList longest_first = titles;
    std::sort(longest_first.begin(), longest_first.end(), [](const QString& a, const QString& b) {
        return a.size() > b.size();
    });
    // Each pass shortens one line; a line that cannot get shorter ends as "…" alone.
    for (int pass = 0; pass < 4 * document->blockCount() + 64; ++pass) {
        const std::optional<WideLine> wide = last_wide_line(*document, room.width());
        if (!wide
            || wide->block.text().mid(wide->block.layout()->lineAt(wide->line).textStart(),
                                      wide->block.layout()->lineAt(wide->line).textLength())
                   == ELLIPSIS)
            break;
        elide(*wide, longest_first);
    }

    while (document->size().height() > room.height() + 0.5 && document->blockCount() > 1) {
        const QTextBlock countdown = countdown_on_top ? document->lastBlock().previous() : document->lastBlock();
        drop_block(*document, countdown);
    }
    const QTextBlock clocks = countdown_on_top ? document->lastBlock() : document->firstBlock();
    while (document->size().height() > room.height() + 0.5 && drop_last_line(clocks)) {
    }
    return document->toHtml();
}
