/*
 * Pins down how decode_utf8_replacing turns bytes into UTF-16 text, above all how many U+FFFD it
 * gives for broken input. Hand-written rows state the expected text outright, a second table moves
 * one cut and one whole character through a run of ASCII, and a last test compares with Qt on
 * random valid text. Qt Test runs a slot once per row of the slot with the same name plus _data,
 * so a column and its QFETCH must agree in name and type.
 */
#include "calendar/utf8_decode.h"

#include <QRandomGenerator>
#include <QTest>

class TestUtf8Decode : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void invalid_bytes_at_every_position_data();
    void invalid_bytes_at_every_position();
    void agrees_with_qt_on_valid_text();
};

using namespace Qt::Literals::StringLiterals;

namespace {

const QString R = QString(QChar(0xFFFD));

// Builds text from UTF-16 units, so a row can spell out surrogates. The length is passed along, so
// a zero unit does not end the text.
QString units(std::initializer_list<char16_t> list)
{
    return QString(reinterpret_cast<const QChar*>(list.begin()), static_cast<qsizetype>(list.size()));
}

} // namespace

void TestUtf8Decode::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("BEGIN:VEVENT\r\n") << u"BEGIN:VEVENT\r\n"_s;
    // The length 3 is needed: without it QByteArray would stop at the nul and hold only "a".
    QTest::newRow("nul kept") << QByteArray("a\0b", 3) << units({u'a', 0, u'b'});
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << u"é"_s;
    QTest::newRow("three bytes") << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0") << u"会議"_s;
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give 0xD83D, its lower ten bits
    // 0x200 give 0xDE00.
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << units({0xD83D, 0xDE00});
    // The literal is in two parts because "\xBFA" would be read as one hex escape.
    QTest::newRow("bom kept") << QByteArray("\xEF\xBB\xBF"
                                            "A")
                              << units({0xFEFF, u'A'});
    QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << units({0xD7FF});
    QTest::newRow("first after surrogates") << QByteArray("\xEE\x80\x80") << units({0xE000});
    QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF") << units({0xFFFF});
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << units({0xDBFF, 0xDFFF});

    QTest::newRow("two bytes cut at end") << QByteArray("a\xC3") << u"a"_s + R;
    // A valid beginning that breaks off gives one replacement, however many bytes it has.
    QTest::newRow("three bytes cut at end") << QByteArray("\xE4\xBC") << R;
    QTest::newRow("four bytes cut at end") << QByteArray("\xF0\x9F\x98") << R;
    QTest::newRow("three bytes cut before A") << QByteArray("\xE2\x82"
                                                            "A")
                                              << R + u"A"_s;
    QTest::newRow("lone continuation") << QByteArray("\x80") << R;
    QTest::newRow("two continuations") << QByteArray("\x80\xBF") << R + R;
    QTest::newRow("overlong slash two bytes") << QByteArray("\xC0\xAF") << R + R;
    QTest::newRow("C1 lead") << QByteArray("\xC1\xBF") << R + R;
    // E0 must be followed by A0 to BF, so 80 cannot continue it: E0 is replaced alone, then 80 and
    // AF as strays, three in all.
    QTest::newRow("overlong slash three bytes") << QByteArray("\xE0\x80\xAF") << R + R + R;
    QTest::newRow("overlong three bytes top") << QByteArray("\xE0\x9F\xBF") << R + R + R;
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << R + R + R + R;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << R + R + R;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << R + R + R + R;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << R + R + R + R;
    QTest::newRow("FE and FF") << QByteArray("\xFE\xFF") << R + R;
    // The second C3 ends the first sequence but is not swallowed with it; it goes on to form é
    // with A9.
    QTest::newRow("lead then lead") << QByteArray("\xC3\xC3\xA9") << R + u"é"_s;
    QTest::newRow("cut sequence then valid") << QByteArray("\xF0\x9F\xE4\xBC\x9A") << R + u"会"_s;
    // The example of the Unicode standard's section on U+FFFD substitution.
    QTest::newRow("unicode example") << QByteArray("\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64")
                                     << u"a"_s + R + R + R + u"b"_s + R + u"c"_s + R + R + u"d"_s;
}

void TestUtf8Decode::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(decode_utf8_replacing(bytes), expected);
}

// Long ASCII runs go through the bulk copy; put a bad byte and a multi-byte character at each
// offset around its chunk edges.
void TestUtf8Decode::invalid_bytes_at_every_position_data()
{
    QTest::addColumn<int>("position");
    for (int position = 0; position < 40; ++position)
        QTest::addRow("at %d", position) << position;
}

void TestUtf8Decode::invalid_bytes_at_every_position()
{
    QFETCH(int, position);
    const QByteArray ascii(40, 'x');

    QByteArray bad = ascii;
    // These two bytes begin a three-byte character, and the x after them cuts it: 42 bytes become
    // 41 units.
    bad.insert(position, "\xE2\x82");
    QString expected = QString(ascii);
    expected.insert(position, R);
    QCOMPARE(decode_utf8_replacing(bad), expected);

    QByteArray good = ascii;
    good.insert(position, "\xE6\x97\xA5");
    expected = QString(ascii);
    expected.insert(position, u"日"_s);
    QCOMPARE(decode_utf8_replacing(good), expected);
}

void TestUtf8Decode::agrees_with_qt_on_valid_text()
{
    // Qt's decoder is right on valid input; check ours against it on mixed text of many lengths.
    QRandomGenerator random(20240105);
    // 0x7F and 0x80 lie on either side of the step from one byte to two. U+FFFD is itself valid
    // input here.
    const char32_t samples[] = {U'a', U'Z', U'\n', U'\t', U'é', U'ß', U'会', U'　', U'😀', 0x10FFFF, 0xFFFD, 0x7F, 0x80};
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int length = random.bounded(300);
        for (int i = 0; i < length; ++i) {
            // Mostly ASCII, as in real feeds.
            const char32_t c = random.bounded(4) == 0 ? samples[random.bounded(int(std::size(samples)))]
                                                      : char32_t(0x20 + random.bounded(0x5F));
            text += QString::fromUcs4(&c, 1);
        }
        const QByteArray bytes = text.toUtf8();
        QCOMPARE(decode_utf8_replacing(bytes), QString::fromUtf8(bytes));
    }
}

QTEST_APPLESS_MAIN(TestUtf8Decode)
#include "tst_utf8_decode.moc"
