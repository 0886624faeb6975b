#include "ui/maker_links.h"

#include <QTest>

class TestMakerLinks : public QObject
{
    Q_OBJECT

private slots:
    void link_line_data();
    void link_line();
    void mail_subject_is_encoded();
};

void TestMakerLinks::link_line_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("host name by default") << ""
                                          << ">tools.example.org</a>";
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
    QVERIFY2(html.startsWith(QStringLiteral("🌐 公式HP: <a href=\"https://tools.example.org/home?a=1&amp;b=2\"")),
             qPrintable(html));
    QVERIFY2(html.contains(shown), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral(" | 🛠️ <a href=\"https://tools.example.org/more\"")));
    QVERIFY(html.contains(
        QStringLiteral(">便利ツールはこちら</a> | ✉️ <a href=\"mailto:help@example.org?subject=")));
    QVERIFY(html.endsWith(QStringLiteral(">お問い合わせ</a>")));
    QCOMPARE(html.count(QStringLiteral("style=\"color: #3b82f6; text-decoration: none;\"")), 3);
}

void TestMakerLinks::mail_subject_is_encoded()
{
    const QUrl url = contact_mail_url("help@example.org", "Veltrinoについて & more");
    QCOMPARE(
        url.toString(QUrl::FullyEncoded),
        QStringLiteral("mailto:help@example.org?subject=Veltrino%E3%81%AB%E3%81%A4%E3%81%84%E3%81%A6%20%26%20more"));
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    // The configured links are this project's own, and only web pages.
    const MakerLinks configured = configured_maker_links();
    for (const QString& page : {configured.home_url, configured.tools_url})
        QVERIFY(page.startsWith(QStringLiteral("https://")) || page.startsWith(QStringLiteral("http://")));
    QVERIFY(configured.contact_address.contains('@'));
}

QTEST_APPLESS_MAIN(TestMakerLinks)
#include "tst_maker_links.moc"
