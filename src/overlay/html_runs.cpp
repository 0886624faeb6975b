#include "overlay/html_runs.h"

namespace {

bool is_name_start(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Characters a document takes as they stand, in every white-space mode. Plain spaces are
// judged by their neighbours, in keeps_spaces.
bool is_plain_character(char32_t c)
{
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return false;
    if (c == 0x2028 || c == 0x2029 || c == 0xfffc || c == 0xfeff || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        return false;
    // Other white space (tabs, line ends, the wide spaces) may be collapsed or turned into spaces.
    return c == 0x20 || c == 0xa0 || !QChar::isSpace(c);
}

// No space at either end and none doubled: such spaces survive white-space collapsing.
bool keeps_spaces(const QString& text)
{
    if (text.startsWith(u' ') || text.endsWith(u' '))
        return false;
    return !text.contains(QLatin1String("  "));
}

// The entity at html[at] ('&'), appended to `out`; the index after it, or -1 when it is one
// this reader does not know for certain how a document decodes.
qsizetype read_entity(const QString& html, qsizetype at, QString& out)
{
    const qsizetype end = html.indexOf(u';', at + 1);
    if (end < 0 || end - at > 12)
        return -1;
    const QStringView name = QStringView(html).sliced(at + 1, end - at - 1);
    char32_t c = 0;
    if (name == u"amp")
        c = u'&';
    else if (name == u"lt")
        c = u'<';
    else if (name == u"gt")
        c = u'>';
    else if (name == u"quot")
        c = u'"';
    else if (name == u"nbsp")
        c = 0xa0;
    else if (name.startsWith(u'#')) {
        const bool hex = name.startsWith(u"#x");
        const QStringView digits = name.sliced(hex ? 2 : 1);
        for (const QChar d : digits) {
            if (!(d.isDigit() && d.unicode() < 0x80) && !(hex && QStringView(u"abcdefABCDEF").contains(d)))
                return -1;
        }
        bool ok = false;
        const uint value = digits.isEmpty() ? 0 : digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return -1;
        c = value;
    } else {
        return -1;
    }
    if (c == 0 || !is_plain_character(c))
        return -1;
    out += QString::fromUcs4(&c, 1);
    return end + 1;
}

// The index after the tag at html[at] ('<'), or -1 for a comment, a declaration or a '<' that
// a reader might take for text. Attribute values may hold '>' inside quotes.
qsizetype skip_tag(const QString& html, qsizetype at)
{
    qsizetype i = at + 1;
    if (i < html.size() && html[i] == u'/')
        ++i;
    if (i >= html.size() || !is_name_start(html[i]))
        return -1;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'>')
            return i + 1;
        if (c == u'<')
            return -1;
        if (c == u'\'' || c == u'"') {
            // A quote opens a value only right after '=' (spaces between).
            qsizetype back = i - 1;
            while (back > at && html[back].isSpace())
                --back;
            if (html[back] != u'=')
                return -1;
            const qsizetype close = html.indexOf(c, i + 1);
            if (close < 0)
                return -1;
            i = close + 1;
            continue;
        }
        ++i;
    }
    return -1;
}

} // namespace

std::optional<HtmlRuns> split_html_runs(const QString& html)
{
    HtmlRuns runs;
    QString markup;
    QString text;
    qsizetype text_from = 0;
    auto end_text = [&](qsizetype at) {
        if (text.isEmpty())
            return true;
        if (!keeps_spaces(text))
            return false;
        runs.markup.append(std::exchange(markup, QString()));
        runs.text.append(std::exchange(text, QString()));
        runs.spelt_from.append(text_from);
        runs.spelt_to.append(at);
        return true;
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (text.isEmpty())
            text_from = i;
        if (c == u'<') {
            if (!end_text(i))
                return std::nullopt;
            const qsizetype after = skip_tag(html, i);
            if (after < 0)
                return std::nullopt;
            markup += QStringView(html).sliced(i, after - i);
            i = after;
        } else if (c == u'&') {
            i = read_entity(html, i, text);
            if (i < 0)
                return std::nullopt;
        } else if (c.isHighSurrogate() && i + 1 < html.size() && html[i + 1].isLowSurrogate()) {
            text += QStringView(html).sliced(i, 2);
            i += 2;
        } else {
            if (!is_plain_character(c.unicode()))
                return std::nullopt;
            text += c;
            ++i;
        }
    }
    if (!end_text(html.size()))
        return std::nullopt;
    runs.markup.append(markup);
    return runs;
}
