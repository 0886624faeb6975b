#include "overlay/document_runs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>

#include <cstring>

namespace {

// What a document holds besides the texts: block and line breaks, images and rules.
bool is_markup_character(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar::ObjectReplacementCharacter;
}

bool only_markup_characters(QStringView text)
{
    return std::all_of(text.begin(), text.end(), is_markup_character);
}

// Whether document[from, from + length) lies in one block and has one character format.
bool one_format(const QTextDocument& document, int from, int length)
{
    const QTextBlock block = document.findBlock(from);
    if (!block.isValid() || from + length > block.position() + block.length() - 1)
        return false;
    int format = -1;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() + fragment.length() <= from || fragment.position() >= from + length)
            continue;
        if (format >= 0 && fragment.charFormatIndex() != format)
            return false;
        format = fragment.charFormatIndex();
    }
    return format >= 0;
}

// The lengths of the common start and end of two texts, not splitting a surrogate pair.
std::pair<qsizetype, qsizetype> common_ends(QStringView a, QStringView b)
{
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype head = 0;
    while (head < most && a[head] == b[head])
        ++head;
    if (head > 0 && a[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < most - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    if (tail > 0 && a[a.size() - tail].isLowSurrogate())
        --tail;
    return {head, tail};
}

bool is_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The first index at or after `from` where a and b differ, or `size`: a tick's texts differ in
// a few digits among hundreds of characters, skipped a block at a time.
qsizetype next_difference(const QChar* a, const QChar* b, qsizetype from, qsizetype size)
{
    constexpr qsizetype block = 16;
    while (from + block <= size && std::memcmp(a + from, b + from, block * sizeof(QChar)) == 0)
        from += block;
    while (from < size && a[from] == b[from])
        ++from;
    return from;
}

} // namespace

void DocumentRuns::clear()
{
    source.clear();
    runs = {};
    positions.clear();
    mapped = false;
}

bool DocumentRuns::map(const QTextDocument& document, const QString& html)
{
    clear();
    if (!document.rootFrame()->childFrames().isEmpty())
        return false;
    std::optional<HtmlRuns> split = split_html_runs(html);
    if (!split)
        return false;
    const QString held = document.toRawText();
    QList<int> found;
    found.reserve(split->text.size());
    qsizetype at = 0;
    for (const QString& text : split->text) {
        while (at < held.size() && is_markup_character(held[at]))
            ++at;
        if (QStringView(held).sliced(at).left(text.size()) != text || !one_format(document, int(at), int(text.size())))
            return false;
        found.append(int(at));
        at += text.size();
    }
    if (!only_markup_characters(QStringView(held).sliced(at)))
        return false;
    source = html;
    runs = std::move(*split);
    positions = std::move(found);
    mapped = true;
    return true;
}

std::optional<DocumentRuns::Plan> DocumentRuns::digits_plan(const QString& html) const
{
    if (html.size() != source.size())
        return std::nullopt;
    Plan plan{runs, positions, {}, html};
    qsizetype run = -1;
    int first = 0; // of the changed digits of `run`, in its text
    int last = 0;
    const auto end_edit = [&] {
        if (run < 0)
            return;
        const int at = positions[run] + first;
        plan.edits.append({run, at, last - first + 1, plan.runs.text[run].sliced(first, last - first + 1), at});
    };
    const QChar* was = source.constData();
    const QChar* now = html.constData();
    for (qsizetype i = next_difference(was, now, 0, html.size()); i < html.size();
         i = next_difference(was, now, i + 1, html.size())) {
        if (!is_digit(was[i]) || !is_digit(now[i]))
            return std::nullopt;
        qsizetype in = std::max(run, qsizetype(0));
        while (in < runs.text.size() && runs.spelt_to[in] <= i)
            ++in;
        if (in == runs.text.size() || i < runs.spelt_from[in])
            return std::nullopt; // in the markup
        // Where the digit is in its text: counted from the text's start when no entity comes
        // before it, from its end when none comes after it (nor holds it).
        const QStringView spelt
            = QStringView(source).sliced(runs.spelt_from[in], runs.spelt_to[in] - runs.spelt_from[in]);
        const qsizetype from_start = i - runs.spelt_from[in];
        const qsizetype to_end = runs.spelt_to[in] - i;
        const QString& text = runs.text[in];
        int at = 0;
        if (!spelt.first(from_start + 1).contains(u'&'))
            at = int(from_start);
        else if (!spelt.last(to_end).contains(u'&') && !spelt.last(to_end).contains(u';'))
            at = int(text.size() - to_end);
        else
            return std::nullopt;
        if (in != run) {
            end_edit();
            run = in;
            first = at;
        }
        last = at;
        plan.runs.text[in][at] = now[i];
    }
    end_edit();
    return plan;
}

std::optional<DocumentRuns::Plan> DocumentRuns::plan(const QString& html) const
{
    if (!mapped)
        return std::nullopt;
    if (std::optional<Plan> digits = digits_plan(html))
        return digits;
    std::optional<HtmlRuns> next = split_html_runs(html);
    if (!next || next->markup != runs.markup)
        return std::nullopt;
    Plan plan{std::move(*next), positions, {}, html};
    int shift = 0;
    for (qsizetype i = 0; i < runs.text.size(); ++i) {
        plan.positions[i] += shift;
        const QString& before = runs.text[i];
        const QString& after = plan.runs.text[i];
        if (before == after)
            continue;
        const auto [head, tail] = common_ends(before, after);
        plan.edits.append({i,
                           positions[i] + int(head),
                           int(before.size() - head - tail),
                           after.sliced(head, after.size() - head - tail),
                           plan.positions[i] + int(head)});
        shift += int(after.size() - before.size());
    }
    return plan;
}

void DocumentRuns::apply(QTextDocument& document, Plan plan)
{
    // Each edit is its own change, so the layout redoes only that text's block; from the last
    // one back, the planned positions stay right.
    QTextCursor cursor(&document);
    for (qsizetype i = plan.edits.size() - 1; i >= 0; --i) {
        const Edit& edit = plan.edits[i];
        cursor.setPosition(positions[edit.run] + 1);
        const QTextCharFormat format = cursor.charFormat(); // of the text's first character
        cursor.setPosition(edit.position);
        cursor.setPosition(edit.position + edit.removed, QTextCursor::KeepAnchor);
        cursor.insertText(edit.added, format);
    }
    adopt(std::move(plan));
}

void DocumentRuns::adopt(Plan plan)
{
    source = std::move(plan.html);
    runs = std::move(plan.runs);
    positions = std::move(plan.positions);
}

bool DocumentRuns::update(QTextDocument& document, const QString& html)
{
    std::optional<Plan> next = plan(html);
    if (!next)
        return false;
    apply(document, std::move(*next));
    return true;
}
