#include "overlay/clock_text.h"
#include "overlay/panel_fit.h"
#include "support/monitor_settings.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace std::chrono_literals;

namespace {

const std::chrono::sys_seconds NOW{std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + 9h};
// Latin text, so that its width does not hang on the CJK fonts at hand (wine has none).
const QString LONG_TITLE
    = QStringLiteral("Quarterly all-hands meeting on next year's plans, with a review of the papers");

// The text as the panel shows it: three clocks and, when `countdown` is not "off", the
// countdown lines of three events above ("top") or below ("bottom") them.
QString composed(const QString& countdown,
                 const QString& first_title,
                 const QString& label = QStringLiteral("東京"),
                 int font_size = 20)
{
    MonitorSettings settings = defaults_with({{"clocks",
                                               {{{"label", label.toStdString()}, {"timezone", "Asia/Tokyo"}},
                                                {{"label", "NY"}, {"timezone", "America/New_York"}},
                                                {{"label", "UTC"}, {"timezone", "UTC"}}}},
                                              {"font_size", font_size},
                                              {"enable_countdown", countdown != QLatin1String("off")},
                                              {"countdown_position", countdown.toStdString()}});
    const QList<CalendarEvent> events{CalendarEvent{first_title, NOW + 1h, NOW + 2h},
                                      CalendarEvent{QStringLiteral("昼食"), NOW + 3h, NOW + 4h},
                                      CalendarEvent{QStringLiteral("帰宅"), NOW + 8h, NOW + 9h}};
    static const TableZoneRules zones;
    const ClockTextResult result = compose_final_html(settings, false, DEFAULT_SETTINGS, NOW, 0s, zones, events);
    return result.html;
}

QStringList lines_of(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().split(QRegularExpression(QStringLiteral("[\n\u2028]")));
}

QFont panel_font()
{
    return QFont(QStringLiteral("Arial"));
}

} // namespace

class TestPanelFit : public QObject
{
    Q_OBJECT

private slots:
    void text_that_fits_stays_as_composed();
    void wide_lines_are_elided_data();
    void wide_lines_are_elided();
    void low_room_drops_countdown_lines_first_data();
    void low_room_drops_countdown_lines_first();
};

void TestPanelFit::text_that_fits_stays_as_composed()
{
    const QString html = composed("bottom", QStringLiteral("会議"));
    const QSizeF size = rich_text_size(html, panel_font());
    QCOMPARE(fit_rich_text(html, panel_font(), size.toSize() + QSize(1, 1), {QStringLiteral("会議")}, false), html);
}

void TestPanelFit::wide_lines_are_elided_data()
{
    QTest::addColumn<QString>("countdown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("kept_start"); // of the elided line
    QTest::addColumn<QString>("kept_end");
    QTest::addColumn<int>("font_size");
    QTest::addColumn<int>("room_share"); // of the text's own width, in percent
    const QString rest = QStringLiteral("」まで あと 01:00:00");
    QTest::newRow("a long title, countdown below") << "bottom"
                                                   << "東京"
                                                   << "次の「Quarterly" << rest << 20 << 40;
    QTest::newRow("a long title, countdown above") << "top"
                                                   << "東京"
                                                   << "次の「Quarterly" << rest << 20 << 40;
    // A line without a title gives way at its end; the lines below it stay.
    QTest::newRow("a long clock label") << "off" << LONG_TITLE << "Quarterly"
                                        << "…" << 20 << 40;
    // Only a little too wide: the cut comes right before the line break.
    QTest::newRow("a long clock label in big type")
        << "off" << QStringLiteral("A clock label so long that it runs past a small monitor's width") << "A clock"
        << "…" << 40 << 95;
}

void TestPanelFit::wide_lines_are_elided()
{
    QFETCH(QString, countdown);
    QFETCH(QString, label);
    QFETCH(QString, kept_start);
    QFETCH(QString, kept_end);
    QFETCH(int, font_size);
    QFETCH(int, room_share);
    const QString html = composed(countdown, LONG_TITLE, label, font_size);
    const QSizeF natural = rich_text_size(html, panel_font());
    const QSize room(qFloor(natural.width() * room_share / 100), qCeil(natural.height()) + 1);

    const QString fitted
        = fit_rich_text(html, panel_font(), room, {LONG_TITLE, QStringLiteral("昼食")}, countdown == "top");
    const QSizeF size = rich_text_size(fitted, panel_font());
    QVERIFY2(size.width() <= room.width() + 0.5, qPrintable(QString::number(size.width())));
    QVERIFY(size.width() > room.width() - 3 * font_size); // elided no further than needed
    // Every line is still there, the other lines as they were.
    const QStringList before = lines_of(html);
    const QStringList after = lines_of(fitted);
    QCOMPARE(after.size(), before.size());
    int elided = 0;
    for (int i = 0; i < before.size(); ++i) {
        if (after[i] == before[i])
            continue;
        ++elided;
        QVERIFY2(after[i].startsWith(kept_start) && after[i].endsWith(kept_end), qPrintable(after[i]));
        QVERIFY2(after[i].contains(QStringLiteral("…")), qPrintable(after[i]));
    }
    QCOMPARE(elided, 1);
}

void TestPanelFit::low_room_drops_countdown_lines_first_data()
{
    // Three clocks of label, date and time with separators between them (11 lines), and three
    // countdown lines. The room is as high as the text's first `high` lines, or 1 pixel less
    // than the whole text when `high` is -1.
    QTest::addColumn<QString>("countdown");
    QTest::addColumn<int>("high");
    QTest::addColumn<QList<int>>("kept"); // the lines of the composed text that stay, in order
    QList<int> clocks;
    for (int i = 0; i < 11; ++i)
        clocks.append(i);
    QTest::newRow("the last countdown line, below") << "bottom" << -1 << (clocks + QList<int>{11, 12});
    QTest::newRow("every countdown line, below") << "bottom" << 11 << clocks;
    QTest::newRow("clock lines too, below") << "bottom" << 7 << clocks.mid(0, 7);
    QList<int> clocks_below; // after the three countdown lines
    for (const int line : std::as_const(clocks))
        clocks_below.append(line + 3);
    QTest::newRow("the last countdown line, above") << "top" << -1 << (QList<int>{0, 1} + clocks_below);
    QTest::newRow("the first clock line stays, above") << "top" << 0 << QList<int>{3};
}

void TestPanelFit::low_room_drops_countdown_lines_first()
{
    QFETCH(QString, countdown);
    QFETCH(int, high);
    QFETCH(QList<int>, kept);
    const QString html = composed(countdown, QStringLiteral("会議"));
    const QStringList all = lines_of(html);
    QCOMPARE(all.size(), 14);

    QTextDocument document;
    document.setDefaultFont(panel_font());
    document.setDocumentMargin(0);
    document.setHtml(html);
    int room = static_cast<int>(document.size().height()) - 1;
    if (high >= 0) {
        // Where each line starts in the document: the first `high` lines end where the next begins.
        QList<qreal> tops;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const qreal top = document.documentLayout()->blockBoundingRect(block).top();
            for (int i = 0; i < block.layout()->lineCount(); ++i)
                tops.append(top + block.layout()->lineAt(i).y());
        }
        room = high == 0 ? 1 : qCeil(tops.at(high)) + 1;
    }

    const QString fitted = fit_rich_text(html, panel_font(), QSize(10000, room), {}, countdown == "top");
    QStringList expected;
    for (const int line : kept)
        expected.append(all.at(line));
    QCOMPARE(lines_of(fitted), expected);
    if (high != 0)
        QVERIFY(rich_text_size(fitted, panel_font()).height() <= room + 0.5);
}

QTEST_MAIN(TestPanelFit)
#include "tst_panel_fit.moc"
