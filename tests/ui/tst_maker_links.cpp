/*
 * Checks the line of links to the maker's pages, which is built as HTML from a MakerLinks value,
 * and the mail address link with its encoded subject. A link without a target is left out together
 * with its separator, so a build with nothing configured shows no links. The last test also looks
 * at the values this build was configured with.
 */
#include "ui/maker_links.h"

#include <QTest>

class TestMakerLinks : public QObject
{
    Q_OBJECT

private slots:
    void link_line_data();
    void link_line();
    void links_without_target_are_left_out_data();
    void links_without_target_are_left_out();
    void mail_subject_is_encoded();
};

void TestMakerLinks::link_line_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    // With no caption the link shows the host of the home URL, without scheme, path or query.
    QTest::newRow("host name by default") << ""
                                          << ">tools.example.org</a>";
    // The caption ends up inside HTML, so its angle brackets must be escaped to appear as text.
    QTest::newRow("caption set") << "<Home>"
                                 << ">&lt;Home&gt;</a>";
}

void TestMakerLinks::link_line()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    const MakerLinks links{"https://tools.example.org/home?a=1&b=2",
                           caption,
                           "https://tools.example.org/more",
                           "help@example.org",
                           "質問"};
    const QString html = link_line_html(links);
    // The ampersand in the query has to become &amp; within the href attribute.
    QVERIFY2(html.startsWith(QStringLiteral("🌐 公式HP: <a href=\"https://tools.example.org/home?a=1&amp;b=2\"")),
             qPrintable(html));
    QVERIFY2(html.contains(shown), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral(" | 🛠️ <a href=\"https://tools.example.org/more\"")));
    QVERIFY(html.contains(
        QStringLiteral(">便利ツールはこちら</a> | ✉️ <a href=\"mailto:help@example.org?subject=")));
    QVERIFY(html.endsWith(QStringLiteral(">お問い合わせ</a>")));
    // One style for each of the three links, so none falls back to the default link look.
    QCOMPARE(html.count(QStringLiteral("style=\"color: #3b82f6; text-decoration: none;\"")), 3);
}

void TestMakerLinks::links_without_target_are_left_out_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("tools");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QStringList>("captions"); // of the links shown, in order
    QTest::newRow("none, as the default build") << ""
                                                << ""
                                                << "" << QStringList{};
    QTest::newRow("home page only") << "https://example.org/"
                                    << ""
                                    << "" << QStringList{"example.org"};
    QTest::newRow("tools and contact") << ""
                                       << "https://example.org/tools"
                                       << "help@example.org" << QStringList{"便利ツールはこちら", "お問い合わせ"};
}

void TestMakerLinks::links_without_target_are_left_out()
{
    QFETCH(QString, home);
    QFETCH(QString, tools);
    QFETCH(QString, contact);
    QFETCH(QStringList, captions);
    const QString html = link_line_html(MakerLinks{home, {}, tools, contact, "質問"});
    QCOMPARE(html.count(QStringLiteral("<a href=")), captions.size());
    // Separators stand only between links: two links have one. With no link the difference would
    // be -1, hence the lower bound of 0.
    QCOMPARE(html.count(QStringLiteral(" | ")), std::max<qsizetype>(0, captions.size() - 1));
    qsizetype at = 0;
    for (const QString& caption : captions) {
        // Each search goes on from the previous match, so the captions must appear in the given
        // order and not merely somewhere. A miss gives -1 and fails the next check.
        at = html.indexOf(QStringLiteral(">") + caption + QStringLiteral("</a>"), at);
        QVERIFY2(at >= 0, qPrintable(html));
    }
}

void TestMakerLinks::mail_subject_is_encoded()
{
    const QUrl url = contact_mail_url("help@example.org", "Veltrinoについて & more");
    // The subject's ampersand must become %26, or it would end the subject and start another query
    // field. Spaces become %20, and each kana its three UTF-8 bytes.
    QCOMPARE(
        url.toString(QUrl::FullyEncoded),
        QStringLiteral("mailto:help@example.org?subject=Veltrino%E3%81%AB%E3%81%A4%E3%81%84%E3%81%A6%20%26%20more"));
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    // What the build was configured with: nothing, or web pages and a mail address.
    const MakerLinks configured = configured_maker_links();
    // The values differ from build to build, so only their form is checked; an empty one is valid
    // and means that the link is left out.
    for (const QString& page : {configured.home_url, configured.tools_url})
        QVERIFY(page.isEmpty() || page.startsWith(QStringLiteral("https://"))
                || page.startsWith(QStringLiteral("http://")));
    QVERIFY(configured.contact_address.isEmpty() || configured.contact_address.contains('@'));
}

QTEST_APPLESS_MAIN(TestMakerLinks)
#include "tst_maker_links.moc"
