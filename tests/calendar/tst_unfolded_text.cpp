#include "calendar/unfolded_text.h"
#include "calendar/utf8_decode.h"

#include <QRandomGenerator>
#include <QTest>

class TestUnfoldedText : public QObject
{
    Q_OBJECT

private slots:
    void unfolds_data();
    void unfolds();
    void keeps_what_is_asked_across_pieces();
    void agrees_with_decoding_then_replacing_data();
    void agrees_with_decoding_then_replacing();
};

using namespace Qt::Literals::StringLiterals;

namespace {

const QString R = QString(QChar(0xFFFD));

// Reads the whole text, letting go of each piece once it is taken.
QString read_all(UnfoldedText&& text)
{
    QString all;
    while (text.read_more(text.end()))
        all += text.held();
    return all;
}

// The reading step by step as written: decode, CR LF to LF, lone CR to LF, then one pass that
// drops each LF followed by a blank or tab together with that character.
QString reference(const QByteArray& bytes)
{
    QString text = decode_utf8_replacing(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    QString unfolded;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && i + 1 < text.size() && (text[i + 1] == u' ' || text[i + 1] == u'\t'))
            ++i;
        else
            unfolded += text[i];
    }
    return unfolded;
}

} // namespace

void TestUnfoldedText::unfolds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("LF") << QByteArray("a\nb\n") << u"a\nb\n"_s;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << u"a\nb\n"_s;
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << u"a\nb\n"_s;
    QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb") << u"a\n\nb"_s;
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << u"a\n\nb"_s;
    QTest::newRow("fold after CR LF") << QByteArray("ab\r\n cd") << u"abcd"_s;
    QTest::newRow("fold after lone CR") << QByteArray("ab\r cd") << u"abcd"_s;
    QTest::newRow("fold after LF") << QByteArray("ab\n cd") << u"abcd"_s;
    QTest::newRow("fold with a tab") << QByteArray("ab\r\n\tcd") << u"abcd"_s;
    QTest::newRow("fold keeps a second blank") << QByteArray("ab\r\n  cd") << u"ab cd"_s;
    QTest::newRow("folds in a row") << QByteArray("a\r\n \r\n \n\tb") << u"ab"_s;
    QTest::newRow("blank line then fold") << QByteArray("a\r\n\r\n b") << u"a\nb"_s;
    QTest::newRow("fold at the very end") << QByteArray("a\r\n ") << u"a"_s;
    QTest::newRow("CR at the very end") << QByteArray("a\r") << u"a\n"_s;
    QTest::newRow("blank not after a line end kept") << QByteArray(" a \t") << u" a \t"_s;
    QTest::newRow("nul kept") << QByteArray("a\0\r\nb", 5) << QString(u"a\0\nb"_s);
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF"
                                                        "A\r\n B")
                                          << QString(QChar(0xFEFF)) + u"AB"_s;
    QTest::newRow("byte order mark alone") << QByteArray("\xEF\xBB\xBF") << QString(QChar(0xFEFF));
    QTest::newRow("multi-byte characters around a fold") << QByteArray("\xE4\xBC\x9A\r\n \xE8\xAD\xB0") << u"会議"_s;
    QTest::newRow("surrogate pair before a line end") << QByteArray("\xF0\x9F\x98\x80\r\n") << u"😀\n"_s;
    // Exporters that fold by bytes can cut a character; the halves stay replacements.
    QTest::newRow("character cut by a fold") << QByteArray("\xE6\x97\r\n \xA5") << R + R;
    QTest::newRow("sequence cut short before CR") << QByteArray("a\xE2\x82\r\nb") << u"a"_s + R + u"\nb"_s;
    QTest::newRow("bad byte inside a fold") << QByteArray("a\xFF\r\n \x80z") << u"a"_s + R + R + u"z"_s;
    QTest::newRow("lead byte before a fold blank") << QByteArray("a\r\n\xC3 b") << u"a\n"_s + R + u" b"_s;
}

void TestUnfoldedText::unfolds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(reference(bytes), expected);

    // From bytes and from text, and with the row's characters shifted across the end of the
    // first piece, one position after another.
    const QString decoded = decode_utf8_replacing(bytes);
    QCOMPARE(read_all(UnfoldedText(QByteArrayView(bytes))), expected);
    QCOMPARE(read_all(UnfoldedText(QStringView(decoded))), expected);
    for (qsizetype shift = 0; shift <= bytes.size() + 2; ++shift) {
        const QByteArray padding(UnfoldedText::PIECE - shift, 'x');
        const QByteArray padded = padding + bytes;
        const QString padded_text = QString::fromLatin1(padding) + decoded;
        const QString want = QString::fromLatin1(padding) + expected;
        QVERIFY2(read_all(UnfoldedText(QByteArrayView(padded))) == want, qPrintable(u"shift %1"_s.arg(shift)));
        QVERIFY2(read_all(UnfoldedText(QStringView(padded_text))) == want, qPrintable(u"shift %1"_s.arg(shift)));
    }
}

void TestUnfoldedText::keeps_what_is_asked_across_pieces()
{
    // A reader that keeps everything from position 10 on sees it whole, however many pieces it
    // took; letting go of a prefix later moves the start.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 5 * UnfoldedText::PIECE; ++i)
        bytes += "line " + QByteArray::number(i) + " \xE4\xBC\x9A\r\n continued\r\n";
    const QString expected = reference(bytes);

    UnfoldedText text{QByteArrayView(bytes)};
    int pieces = 0;
    while (text.read_more(10))
        ++pieces;
    QVERIFY(pieces > 2);
    QCOMPARE(text.start(), 10);
    QCOMPARE(text.held(), QStringView(expected).mid(10));

    QVERIFY(!text.read_more(1000));
    QCOMPARE(text.start(), 1000);
    QCOMPARE(text.end(), expected.size());
    QCOMPARE(text.held(), QStringView(expected).mid(1000));
}

void TestUnfoldedText::agrees_with_decoding_then_replacing_data()
{
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %d", seed) << seed;
}

void TestUnfoldedText::agrees_with_decoding_then_replacing()
{
    // Line ends, blanks and every kind of UTF-8 trouble, densely mixed over several pieces, so
    // that piece ends fall on all of them.
    static const QByteArray ALPHABET[] = {"a",
                                          "\r",
                                          "\n",
                                          " ",
                                          "\t",
                                          "\r\n",
                                          "\r\n ", // line ends and blanks
                                          "\xE6\x97\xA5",
                                          "\xF0\x9F\x98\x80",
                                          "\xEF\xBB\xBF", // whole characters, a byte order mark
                                          "\xE6\x97",
                                          "\xF0\x9F",
                                          "\xC3",
                                          "\x80",
                                          "\xFF",
                                          "\xED\xA0\x80", // cut, stray and invalid bytes
                                          "BEGIN:VEVENT"};
    QFETCH(int, seed);
    QRandomGenerator random(static_cast<quint32>(seed));
    QByteArray bytes;
    while (bytes.size() < 3 * UnfoldedText::PIECE + 100) {
        // Runs of plain text in between, of lengths that go past the vector widths.
        bytes += QByteArray(random.bounded(40), 'x');
        bytes += ALPHABET[random.bounded(int(std::size(ALPHABET)))];
    }
    const QString expected = reference(bytes);
    QCOMPARE(read_all(UnfoldedText(QByteArrayView(bytes))), expected);
    const QString decoded = decode_utf8_replacing(bytes);
    QCOMPARE(read_all(UnfoldedText(QStringView(decoded))), expected);
}

QTEST_APPLESS_MAIN(TestUnfoldedText)
#include "tst_unfolded_text.moc"
