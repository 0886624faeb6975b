/*
 * Checks that a text document edited in place ends up the same as one filled afresh from the new
 * HTML. split_html_runs cuts HTML into markup and decoded texts, or refuses it; DocumentRuns::map
 * ties a filled document to its HTML, and update then either edits the changed texts and returns
 * true, or returns false and leaves the text as it was. The tests fill a document, map it, update
 * it and compare it with a fresh one down to cursor positions. map has to come after the fill and
 * before the first update.
 */
#include "overlay/document_runs.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

namespace {

const QString LINE = QStringLiteral("<div style='color: %1; font-size: 16px; font-weight: normal;  line-height: 1.2;'>"
                                    "%2</div>");

// The overlay's text: a clock and countdown lines.
QString overlay(const QString& time, const QStringList& lines, const QString& colour = QStringLiteral("#ffffff"))
{
    QString html = QStringLiteral("<div><div style='color:rgba(255, 255, 255, 1.0); font-size:24px; font-weight: "
                                  "bold; line-height: 1.2;'>Tokyo&nbsp;&nbsp;2024/05/08 (水)<br>%1</div></div>")
                       .arg(time);
    // Without lines the margin block is left out as well, so going from some countdowns to none
    // changes the markup and not just the texts.
    if (lines.isEmpty())
        return html;
    html += QStringLiteral("<div style='margin-top: 6px;'>");
    // The two-argument arg fills both places in one pass, so a "%1" inside a line's own text would
    // stay as it is.
    for (const QString& line : lines)
        html += LINE.arg(colour, line);
    return html + QStringLiteral("</div>");
}

// Filled as the overlay's label fills its document, and laid out at a width.
void fill(QTextDocument& document, const QString& html)
{
    // Without this, each in-place edit would also be recorded on the document's undo stack.
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    document.setHtml(html);
    // ManualWrap breaks lines only where the text asks for it, so a long title widens the document
    // instead of adding lines.
    QTextOption option = document.defaultTextOption();
    option.setAlignment(Qt::AlignCenter);
    option.setWrapMode(QTextOption::ManualWrap);
    document.setDefaultTextOption(option);
    // setHtml clears the document and its root frame format with it, so the margin has to be set
    // after the HTML.
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setMargin(0);
    document.rootFrame()->setFrameFormat(frame);
    // Centred lines in a fixed width start further left as they grow, so a line that was not laid
    // out again after an edit shows up in its rectangle.
    document.setTextWidth(500);
}

// Adjacent ranges of one format as one: how many pieces hold a text is not what is shown.
QList<QTextLayout::FormatRange> merged(const QList<QTextLayout::FormatRange>& ranges)
{
    QList<QTextLayout::FormatRange> out;
    for (const QTextLayout::FormatRange& range : ranges) {
        // Ranges join only when they touch: start 0, length 3 followed by start 3, length 2 in the
        // same format becomes start 0, length 5. A gap between them or another format starts a new
        // entry.
        if (!out.isEmpty() && out.last().format == range.format && out.last().start + out.last().length == range.start)
            out.last().length += range.length;
        else
            out.append(range);
    }
    return out;
}

// Text, formats and layout, block by block and line by line, must be the same.
void compare_documents(const QTextDocument& ours, const QTextDocument& fresh)
{
    // The raw text keeps no-break spaces and separators as they are, while toPlainText would turn
    // them into plain spaces and line ends and hide a difference.
    QCOMPARE(ours.toRawText(), fresh.toRawText());
    // The loop below stops at the end of the shorter document, so equal block counts are what make
    // it cover both in full.
    QCOMPARE(ours.blockCount(), fresh.blockCount());
    QCOMPARE(ours.idealWidth(), fresh.idealWidth());
    QCOMPARE(ours.documentLayout()->documentSize(), fresh.documentLayout()->documentSize());
    for (QTextBlock a = ours.begin(), b = fresh.begin(); a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
        QCOMPARE(a.position(), b.position());
        QCOMPARE(a.blockFormat(), b.blockFormat());
        QCOMPARE(a.charFormat(), b.charFormat());
        QCOMPARE(merged(a.textFormats()), merged(b.textFormats()));
        const QTextLayout* la = a.layout();
        const QTextLayout* lb = b.layout();
        QCOMPARE(la->position(), lb->position());
        // Equal line counts must be settled first, because the loop asks both layouts for the same
        // line numbers.
        QCOMPARE(la->lineCount(), lb->lineCount());
        for (int i = 0; i < la->lineCount(); ++i) {
            const QTextLine line_a = la->lineAt(i);
            const QTextLine line_b = lb->lineAt(i);
            QCOMPARE(line_a.textStart(), line_b.textStart());
            QCOMPARE(line_a.textLength(), line_b.textLength());
            QCOMPARE(line_a.rect(), line_b.rect());
            QCOMPARE(line_a.naturalTextRect(), line_b.naturalTextRect());
            // The end position is included: a line of 5 characters is checked at 6 places, so the
            // width of its last character counts too.
            for (int c = line_a.textStart(); c <= line_a.textStart() + line_a.textLength(); ++c)
                QCOMPARE(line_a.cursorToX(c), line_b.cursorToX(c));
        }
    }
}

} // namespace

class TestDocumentRuns : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void update_matches_a_fresh_document_data();
    void update_matches_a_fresh_document();
};

void TestDocumentRuns::split_data()
{
    QTest::addColumn<QString>("html");
    // When this is false, split_html_runs must return nothing, and the two list columns are left
    // empty because they are not compared.
    QTest::addColumn<bool>("splits");
    QTest::addColumn<QStringList>("markup");
    QTest::addColumn<QStringList>("text");

    // Markup and texts alternate, starting and ending with markup, so there is always one more
    // markup piece than texts. Tags that follow each other, as "</div><br>" does, form one piece,
    // and the missing markup after "z" is an empty string.
    QTest::newRow("texts between tags") << QStringLiteral("<div style='a: b'>x y</div><br>z") << true
                                        << QStringList{"<div style='a: b'>", "</div><br>", ""}
                                        << QStringList{"x y", "z"};
    // Texts hold decoded characters: the hexadecimal &#x27; and the decimal &#39; both become an
    // apostrophe, and &nbsp; becomes U+00A0, which unlike a plain space may stand at the end of a
    // text.
    QTest::newRow("entities decoded") << QStringLiteral("<p>&lt;A&gt; &amp; &quot;B&quot; &#x27;&#39;&nbsp;</p>")
                                      << true << QStringList{"<p>", "</p>"}
                                      << QStringList{QStringLiteral("<A> & \"B\" ''\u00a0")};
    QTest::newRow("quoted '>' in a value") << QStringLiteral("<a title=\"1 > 0\">x</a>") << true
                                           << QStringList{"<a title=\"1 > 0\">", "</a>"} << QStringList{"x"};
    QTest::newRow("no tags") << QStringLiteral("12:00") << true << QStringList{"", ""} << QStringList{"12:00"};
    QTest::newRow("surrogate pair") << QStringLiteral("<b>\U0001F600</b>") << true << QStringList{"<b>", "</b>"}
                                    << QStringList{QStringLiteral("\U0001F600")};
    // Anything a document might turn into other characters is left to the document.
    QTest::newRow("space at the start") << QStringLiteral("<b>a</b> b") << false << QStringList{} << QStringList{};
    QTest::newRow("space at the end") << QStringLiteral("a <b>b</b>") << false << QStringList{} << QStringList{};
    // HTML folds a run of spaces into one, so the text in the document would be shorter than the
    // one in the source and positions would no longer agree.
    QTest::newRow("two spaces") << QStringLiteral("a  b") << false << QStringList{} << QStringList{};
    QTest::newRow("line end") << QStringLiteral("a\nb") << false << QStringList{} << QStringList{};
    QTest::newRow("tab") << QStringLiteral("a\tb") << false << QStringList{} << QStringList{};
    QTest::newRow("wide space") << QStringLiteral("a\u3000b") << false << QStringList{} << QStringList{};
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << false << QStringList{} << QStringList{};
    // The rule holds for decoded characters too: &#32; is a space, and two of them in a row are
    // refused just as typed ones are.
    QTest::newRow("entity for a space") << QStringLiteral("a&#32;&#32;b") << false << QStringList{} << QStringList{};
    QTest::newRow("entity for a tab") << QStringLiteral("a&#9;b") << false << QStringList{} << QStringList{};
    QTest::newRow("C1 entity (read as Windows-1252)")
        << QStringLiteral("&#150;") << false << QStringList{} << QStringList{};
    QTest::newRow("other named entity") << QStringLiteral("&apos;&eacute;") << false << QStringList{} << QStringList{};
    QTest::newRow("entity without ';'") << QStringLiteral("a &amp b") << false << QStringList{} << QStringList{};
    QTest::newRow("bare '&'") << QStringLiteral("a & b") << false << QStringList{} << QStringList{};
    QTest::newRow("'<' as text") << QStringLiteral("1 < 2") << false << QStringList{} << QStringList{};
    QTest::newRow("comment") << QStringLiteral("a<!-- b -->c") << false << QStringList{} << QStringList{};
    QTest::newRow("unclosed tag") << QStringLiteral("a<b") << false << QStringList{} << QStringList{};
    // The quote opened after "title=" is never closed, so the '>' belongs to the value and the tag
    // has no end.
    QTest::newRow("unclosed quote") << QStringLiteral("<a title='x>y</a>") << false << QStringList{} << QStringList{};
    QTest::newRow("quote outside a value")
        << QStringLiteral("<a ti'tle=x>y</a>") << false << QStringList{} << QStringList{};
}

void TestDocumentRuns::split()
{
    QFETCH(QString, html);
    QFETCH(bool, splits);
    QFETCH(QStringList, markup);
    QFETCH(QStringList, text);

    const std::optional<HtmlRuns> runs = split_html_runs(html);
    // This also guards the comparisons below: a row that should split but does not fails here
    // instead of skipping them silently.
    QCOMPARE(runs.has_value(), splits);
    if (runs) {
        QCOMPARE(runs->markup, markup);
        QCOMPARE(runs->text, text);
    }
}

void TestDocumentRuns::update_matches_a_fresh_document_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("edited"); // false: the document must be filled whole

    const QString meeting = QStringLiteral("次の「会議 &lt;A&gt;」まで あと %1");
    const QStringList three{meeting.arg("00:10:00"), "「朝会」まで あと 01:00:00", "Lunch in 02:00:00"};
    QTest::newRow("a new second") << overlay(
        "14:03:09",
        three) << overlay("14:03:10", {meeting.arg("00:09:59"), "「朝会」まで あと 00:59:59", "Lunch in 01:59:59"})
                                  << true;
    QTest::newRow("only the clock") << overlay("14:03:09", three) << overlay("14:03:10", three) << true;
    QTest::newRow("a title grows") << overlay("14:03:09", {"a in 00:00:09"})
                                   << overlay("14:03:10", {"a much longer title in 00:00:08"}) << true;
    // The widest line gets narrower: the document's ideal width must follow.
    QTest::newRow("the widest line shrinks") << overlay("14:03:09", {"a much longer title than the clock in 00:00:09"})
                                             << overlay("14:03:10", {"a in 00:00:08"}) << true;
    QTest::newRow("a title with entities and spaces")
        << overlay("14:03:09", {"R&amp;D &quot;x&quot; &#x27;y&#x27; in 00:00:09"})
        << overlay("14:03:10", {"Q&amp;A &lt;z&gt; in 00:00:08"}) << true;
    // U+1F600 is D83D DE00 and U+1F601 is D83D DE01 in UTF-16. They share the first half, so an
    // edit cut exactly where the texts differ would begin inside the pair.
    QTest::newRow("a digit inside a surrogate pair")
        << overlay("14:03:09", {"\U0001F600 in 00:00:09"}) << overlay("14:03:09", {"\U0001F601 in 00:00:09"}) << true;
    // U+10000 and U+10400 differ only in their first half.
    QTest::newRow("surrogate pairs with a common end")
        << overlay("14:03:09", {"x\U00010000 in 00:00:09"}) << overlay("14:03:09", {"x\U00010400 in 00:00:09"}) << true;
    // Only a text changes here, but "left " ends in a space, which split_html_runs refuses, so the
    // document has to be filled whole. The next row is the same without the spaces and can be
    // edited.
    QTest::newRow("text in a span mid-block")
        << QStringLiteral("<p>left <b style='color: red'>09</b> right</p>")
        << QStringLiteral("<p>left <b style='color: red'>10:11</b> right</p>") << false;
    QTest::newRow("bold piece inside a line")
        << QStringLiteral("<p>left<b style='color: red'>09</b>right</p>")
        << QStringLiteral("<p>left<b style='color: red'>1011</b>right</p>") << true;
    // The edit starts where the next text starts; it takes its own text's format.
    QTest::newRow("grows at the end next to another text")
        << QStringLiteral("<p>9<b>x</b></p>") << QStringLiteral("<p>91<b>x</b></p>") << true;
    QTest::newRow("a nbsp next to the change")
        << QStringLiteral("<p>x&nbsp;9</p>") << QStringLiteral("<p>x&nbsp;10</p>") << true;
    // Digits that change where entities stand before them, after them, on both sides, or inside
    // one: the digit's place in its text is counted past the entities.
    QTest::newRow("a digit after an entity")
        << QStringLiteral("<p>&lt;A&gt; 09</p>") << QStringLiteral("<p>&lt;A&gt; 10</p>") << true;
    QTest::newRow("a digit before an entity")
        << QStringLiteral("<p>09 &lt;A&gt;</p>") << QStringLiteral("<p>10 &lt;A&gt;</p>") << true;
    QTest::newRow("a digit between entities")
        << QStringLiteral("<p>x&nbsp;09&nbsp;y</p>") << QStringLiteral("<p>x&nbsp;18&nbsp;y</p>") << true;
    // &#49; is the character '1' and &#50; is '2', so the shown text goes from "19" to "29"
    // although both digits of the number in the source change.
    QTest::newRow("a digit inside an entity")
        << QStringLiteral("<p>&#49;9 x</p>") << QStringLiteral("<p>&#50;9 x</p>") << true;
    // One update has to make three edits (1 to 5, 3 to 7, 4 to 8) and leave the bold 2 between
    // them alone.
    QTest::newRow("digits of several texts")
        << QStringLiteral("<p>1<b>2</b>3</p><p>4</p>") << QStringLiteral("<p>5<b>2</b>7</p><p>8</p>") << true;
    // The texts are equal and the HTML has the same length, yet the paragraph's margin differs, so
    // a change of markup must be noticed on its own.
    QTest::newRow("a digit in the markup") << QStringLiteral("<p style='margin-top: 6px;'>9</p>")
                                           << QStringLiteral("<p style='margin-top: 7px;'>9</p>") << false;
    // The text could be edited, but the markup rules that out. The 9 must still be there after the
    // refusal, so no text may be changed before the markup has been checked.
    QTest::newRow("a digit in the markup and one in a text")
        << QStringLiteral("<p style='margin-top: 6px;'>9</p>") << QStringLiteral("<p style='margin-top: 7px;'>8</p>")
        << false;
    QTest::newRow("line break between texts")
        << QStringLiteral("<p>a<br>9</p><p>b</p>") << QStringLiteral("<p>a<br>10</p><p>c</p>") << true;
    // The colour stands in the style of each countdown line, which is markup, so new digits in the
    // same update do not help.
    QTest::newRow("an alert colour changes")
        << overlay("14:03:09", three) << overlay("14:03:10", three, QStringLiteral("#ef4444")) << false;
    QTest::newRow("a line appears") << overlay("14:03:09", three.mid(0, 2)) << overlay("14:03:10", three) << false;
    QTest::newRow("a line goes away") << overlay("14:03:09", three) << overlay("14:03:10", three.mid(1)) << false;
    QTest::newRow("the countdowns go") << overlay("14:03:09", three) << overlay("14:03:10", {}) << false;
    QTest::newRow("a title gains a leading space")
        << overlay("14:03:09", {"a in 00:00:09"}) << overlay("14:03:10", {" a in 00:00:08"}) << false;
    QTest::newRow("a title gains two spaces")
        << overlay("14:03:09", {"a b in 00:00:09"}) << overlay("14:03:10", {"a  b in 00:00:08"}) << false;
    // The title's "x" is a text in the HTML but does not appear in the document, so texts and
    // document do not match one to one.
    QTest::newRow("a text that is not shown") << QStringLiteral("<head><title>x</title></head><p>9</p>")
                                              << QStringLiteral("<head><title>x</title></head><p>10</p>") << false;
    QTest::newRow("a table") << QStringLiteral("<table><tr><td>9</td></tr></table>")
                             << QStringLiteral("<table><tr><td>10</td></tr></table>") << false;
}

void TestDocumentRuns::update_matches_a_fresh_document()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, edited);

    QTextDocument ours;
    fill(ours, before);
    ours.documentLayout()->documentSize(); // laid out, as a label shows it
    DocumentRuns runs;
    // map gets the very HTML the document was filled from; the texts it finds there must be the
    // ones the document now holds.
    runs.map(ours, before);
    const QString shown = ours.toRawText();
    QCOMPARE(runs.update(ours, after), edited);
    // After a refusal the caller still shows the old document until it fills it anew, so the text
    // must be untouched.
    if (!edited) {
        QCOMPARE(ours.toRawText(), shown);
        return;
    }
    QTextDocument fresh;
    fill(fresh, after);
    compare_documents(ours, fresh);

    // And again from the edited document, as the next second does.
    QVERIFY(runs.update(ours, before));
    QTextDocument first;
    fill(first, before);
    compare_documents(ours, first);
}

QTEST_MAIN(TestDocumentRuns)
#include "tst_document_runs.moc"
