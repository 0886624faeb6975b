/*
 * Checks two functions that treat a string as rich text: one tells whether showing it would
 * request an outside resource, the other reduces it to its plain text. Each test runs once for
 * every row its _data function adds, and QFETCH reads a row by column name, so the names and types
 * must match on both sides.
 */
#include "ui/safe_rich_text.h"

#include <QtTest>

class TestSafeRichText : public QObject
{
    Q_OBJECT

private slots:
    void resource_requests_data();
    void resource_requests();
    void plain_text_data();
    void plain_text();
};

void TestSafeRichText::resource_requests_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("requests");

    QTest::newRow("plain text") << "お知らせ" << false;
    QTest::newRow("formatting") << "<b>太字</b> <span style='color: red; font-size: 14px'>赤</span><br>次" << false;
    // An anchor's href is followed only on a click, while the href of a style sheet link further
    // down counts as a request.
    QTest::newRow("a link is no resource") << "<a href='file:///etc/passwd'>x</a>" << false;
    // The entities decode to the characters of a tag but create no element, so a search of the
    // decoded text would report this row wrongly.
    QTest::newRow("escaped tag") << "&lt;img src=&quot;/dev/zero&quot;&gt;" << false;
    QTest::newRow("table without background") << "<table><tr><td>a</td></tr></table>" << false;
    QTest::newRow("image from a device") << "<img src=\"/dev/zero\">" << true;
    QTest::newRow("image from a file URL") << "x <img src='file:///etc/hostname' width=10 height=10>" << true;
    QTest::newRow("image from qrc") << "<img src=':/qt-project.org/styles/commonstyle/images/file-16.png'>" << true;
    // The bytes sit in the URL itself, yet the expected answer is still true: an image counts
    // whatever its source.
    QTest::newRow("data image") << "<img src='data:image/png;base64,iVBORw0KGgo='>" << true;
    QTest::newRow("upper case, no quotes") << "<IMG SRC=/dev/zero>" << true;
    QTest::newRow("style sheet link") << "<link rel=stylesheet type=text/css href=/dev/zero>text" << true;
    QTest::newRow("style sheet link in head")
        << "<html><head><link rel='stylesheet' type='text/css' href='/dev/zero'></head><body>x</body></html>" << true;
    QTest::newRow("style sheet import") << "<style>@import url(/dev/zero);</style>x" << true;
    QTest::newRow("style background image") << "<p style='background-image: url(/etc/hostname)'>x</p>" << true;
    QTest::newRow("table background") << "<table background='/etc/hostname'><tr><td>a</td></tr></table>" << true;
    QTest::newRow("cell background") << "<table><tr><td background='/etc/hostname'>a</td></tr></table>" << true;
    QTest::newRow("body background") << "<body background='/etc/hostname'>a</body>" << true;
    QTest::newRow("inside the important form") << "<b style='color: #dc2626;'>見て<img src='/dev/zero'></b>" << true;
}

// None of these may hang or read a file while they are checked.
void TestSafeRichText::resource_requests()
{
    QFETCH(QString, html);
    QFETCH(bool, requests);
    QCOMPARE(rich_text_requests_resources(html), requests);
}

void TestSafeRichText::plain_text_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");

    QTest::newRow("markup dropped") << "<b>重要</b> なお知らせ"
                                    << "重要 なお知らせ";
    // The image must leave nothing behind, not even the object replacement character that Qt's
    // text documents hold in its place.
    QTest::newRow("image dropped") << "見て<img src='/dev/zero'>ね"
                                   << "見てね";
    // Entities are decoded once, after the tags are read, so the resulting <b> stays as text and
    // is not dropped as markup.
    QTest::newRow("entities read") << "a &lt;b&gt; &amp; c"
                                   << "a <b> & c";
}

void TestSafeRichText::plain_text()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QCOMPARE(rich_text_to_plain(html), plain);
}

QTEST_MAIN(TestSafeRichText)
#include "tst_safe_rich_text.moc"
