#include "overlay/clock_label.h"

#include <QApplication>
#include <QBackingStore>
#include <QPaintEvent>
#include <QTest>

namespace {

const QString CLOCK = QStringLiteral(
    "<div style='color:rgba(255, 255, 255, 1.0); font-size:24px; font-weight: bold; line-height: 1.2;'>"
    "日本<br>2024/05/08 (水)<br>14:03:09</div>");
const QString WITH_COUNTDOWN = QStringLiteral(
    "<div><div style='color:rgba(255, 128, 0, 0.4980392156862745); font-size:17px; font-weight: normal; "
    "line-height: 1.2;'>Tokyo&nbsp;&nbsp;PM 02:03</div></div><div style='margin-top: 6px;'><div style='color: "
    "#ef4444; font-size: 16px; font-weight: normal;  line-height: 1.2;'>次の「会議 &lt;A&gt;」まで あと "
    "00:10:00</div><div style='color: #10b981; font-size: 30px; font-weight: bold; margin-top: 6px; line-height: "
    "1.2;'>「朝会」進行中</div></div>");

// The overlay's label settings on any label.
void style(QLabel& label, Qt::Alignment alignment, int padding, const QString& text)
{
    label.setTextFormat(Qt::RichText);
    label.setAlignment(alignment);
    label.setStyleSheet(QStringLiteral("QLabel { background-color: transparent; padding: %1px; }").arg(padding));
    label.setFont(QFont(QStringLiteral("Arial")));
    label.setText(text);
}

QImage shot(QLabel& label, QSize size)
{
    label.resize(size);
    return label.grab().toImage();
}

// The hints of both labels agree, and at the overlay's size (at least 160 x 40) they paint alike.
void compare_with_qlabel(QLabel& ours, QLabel& reference)
{
    QCOMPARE(ours.sizeHint(), reference.sizeHint());
    QCOMPARE(ours.minimumSizeHint(), reference.minimumSizeHint());
    const QSize size = reference.sizeHint().expandedTo(QSize(160, 40));
    QCOMPARE(shot(ours, size), shot(reference, size));
}

// What a widget was asked to paint since the last take().
class PaintRegions final : public QObject
{
public:
    explicit PaintRegions(QWidget& widget)
    {
        widget.installEventFilter(this);
    }
    const QRegion& peek() const
    {
        return painted;
    }
    QRegion take()
    {
        return std::exchange(painted, QRegion());
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QRegion painted;
};

// What the window system was last given of a shown top-level widget.
QImage backing_image(QWidget& widget)
{
    const auto* image = dynamic_cast<const QImage*>(widget.backingStore()->paintDevice());
    return image ? image->copy() : QImage();
}

QString replaced(QString html, const QString& from, const QString& to)
{
    return html.replace(from, to);
}

} // namespace

class TestClockLabel : public QObject
{
    Q_OBJECT

private slots:
    void sizes_and_paints_like_qlabel_data();
    void sizes_and_paints_like_qlabel();
    void follows_every_change();
    void repaints_only_changed_rows_data();
    void repaints_only_changed_rows();
    void ticks_paint_like_a_fresh_label_data();
    void ticks_paint_like_a_fresh_label();
};

void TestClockLabel::sizes_and_paints_like_qlabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("indent");

    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const int center = Qt::AlignCenter;
    QTest::newRow("clock centred") << CLOCK << center << 15 << 0 << -1;
    // With a frame (the padding) QLabel indents left and right text by half an x.
    QTest::newRow("clock left") << CLOCK << left << 15 << 0 << -1;
    QTest::newRow("clock right") << CLOCK << right << 15 << 0 << -1;
    QTest::newRow("left without padding") << CLOCK << left << 0 << 0 << -1;
    QTest::newRow("right wide padding") << CLOCK << right << 40 << 0 << -1;
    QTest::newRow("countdown centred") << WITH_COUNTDOWN << center << 15 << 0 << -1;
    QTest::newRow("countdown left") << WITH_COUNTDOWN << left << 7 << 0 << -1;
    QTest::newRow("small text in the minimum size")
        << QStringLiteral("<div style='font-size:10px;'>09:05</div>") << right << 2 << 0 << -1;
    QTest::newRow("margin and indent") << CLOCK << left << 15 << 3 << 9;
    QTest::newRow("top aligned") << CLOCK << int(Qt::AlignTop | Qt::AlignHCenter) << 15 << 2 << -1;
    QTest::newRow("bottom right") << WITH_COUNTDOWN << int(Qt::AlignBottom | Qt::AlignRight) << 5 << 0 << 4;
    QTest::newRow("empty") << QString() << center << 15 << 0 << -1;
    // Templates are markup: a table may size itself by the width, a rule is drawn across it.
    QTest::newRow("table in a template")
        << CLOCK
               + QStringLiteral("<table width='100%' border='1'><tr><td>次の</td><td align='right'>00:10:00</td>"
                                "</tr></table>")
        << center << 15 << 0 << -1;
    QTest::newRow("rule in a template") << CLOCK + QStringLiteral("<hr width='50%'><div>残り 00:10:00</div>") << left
                                        << 15 << 0 << -1;
}

void TestClockLabel::sizes_and_paints_like_qlabel()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, padding);
    QFETCH(int, margin);
    QFETCH(int, indent);

    ClockLabel ours;
    QLabel reference;
    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference}) {
        style(*label, Qt::Alignment(alignment), padding, text);
        label->setMargin(margin);
        label->setIndent(indent);
    }
    compare_with_qlabel(ours, reference);

    // Once more measured after a paint at another width.
    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference}) {
        shot(*label, QSize(700, 400));
        label->setText(label->text() + QStringLiteral("<div>&nbsp;</div>"));
    }
    compare_with_qlabel(ours, reference);
}

// Text, font, alignment and style sheet may change in any order: every change reaches the
// label's own document, and a size measured once is not served for other text.
void TestClockLabel::follows_every_change()
{
    ClockLabel ours;
    QLabel reference;
    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference})
        style(*label, Qt::AlignCenter, 15, WITH_COUNTDOWN);
    compare_with_qlabel(ours, reference);

    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference})
        label->setText(CLOCK); // shrinks
    compare_with_qlabel(ours, reference);

    // Measured after a paint at a width far from the text's own.
    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference}) {
        shot(*label, QSize(900, 300));
        label->setText(WITH_COUNTDOWN);
    }
    compare_with_qlabel(ours, reference);
    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference}) {
        shot(*label, QSize(60, 20));
        label->setText(CLOCK);
    }
    compare_with_qlabel(ours, reference);

    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference})
        label->setFont(QFont(QStringLiteral("Arial"), 30));
    compare_with_qlabel(ours, reference);

    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    compare_with_qlabel(ours, reference);

    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference})
        label->setStyleSheet(QStringLiteral("QLabel { background-color: transparent; padding: 0px; }"));
    compare_with_qlabel(ours, reference);

    // Text in plain format shows its markup; an automatic format decides by the text.
    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference})
        label->setTextFormat(Qt::PlainText);
    compare_with_qlabel(ours, reference);
    for (QLabel* label : {static_cast<QLabel*>(&ours), &reference}) {
        label->setTextFormat(Qt::AutoText);
        label->setText(QStringLiteral("mark"));
    }
    compare_with_qlabel(ours, reference);
}

void TestClockLabel::repaints_only_changed_rows_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<bool>("narrow"); // only around the changed characters

    QTest::newRow("a new second") << CLOCK << replaced(CLOCK, "14:03:09", "14:03:10") << true << true;
    // Its block's format ranges shift, so every line of the block is painted again.
    QTest::newRow("a longer date") << CLOCK << replaced(CLOCK, "2024/05/08", "2024/05/08 2024/05/08") << false << false;
    QTest::newRow("countdown") << WITH_COUNTDOWN << replaced(WITH_COUNTDOWN, "00:10:00", "00:09:59") << true << true;
    // A centred line of another width moves all its characters.
    QTest::newRow("a longer title") << WITH_COUNTDOWN << replaced(WITH_COUNTDOWN, "「朝会」", "「朝会会」") << true
                                    << false;
    QTest::newRow("a wider character") << WITH_COUNTDOWN << replaced(WITH_COUNTDOWN, "00:10:00", "00:10:0W") << true
                                       << false;
    // Right-to-left text may reorder around any change.
    QTest::newRow("right to left") << replaced(WITH_COUNTDOWN, "「朝会」進行中", "שלום 00:00:02")
                                   << replaced(WITH_COUNTDOWN, "「朝会」進行中", "שלום 00:00:01") << true << false;
    QTest::newRow("colour") << CLOCK << replaced(CLOCK, "255, 255, 255", "255, 0, 0") << true << false;
    QTest::newRow("a row more") << CLOCK << replaced(CLOCK, "14:03:09", "14:03:09<br>x") << false << false;
    QTest::newRow("taller") << CLOCK << replaced(CLOCK, "font-size:24px", "font-size:30px") << false << false;
}

// After a partial repaint the window holds what a label that showed the new text from the
// start paints, pixel for pixel; a change that moves rows repaints the whole label.
void TestClockLabel::repaints_only_changed_rows()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, partial);
    QFETCH(bool, narrow);

    ClockLabel shown;
    ClockLabel fresh;
    style(shown, Qt::AlignCenter, 15, before);
    style(fresh, Qt::AlignCenter, 15, after);
    for (ClockLabel* label : {&shown, &fresh}) {
        label->resize(320, 240);
        label->show();
        QVERIFY(QTest::qWaitForWindowExposed(label));
    }
    PaintRegions regions(shown);
    QTRY_VERIFY(!backing_image(shown).isNull());
    QTRY_VERIFY(!backing_image(fresh).isNull());
    regions.take();

    shown.show_text(after);
    QCOMPARE(shown.text(), after);
    QTRY_VERIFY(!regions.peek().isEmpty());
    const QRegion region = regions.take();
    QCOMPARE(region == QRegion(shown.rect()), !partial);
    QCOMPARE(backing_image(shown), backing_image(fresh));
    if (partial)
        QVERIFY(region.boundingRect().height() < shown.height());
    QCOMPARE(region.boundingRect().width() < shown.width() / 2, narrow);
}

void TestClockLabel::ticks_paint_like_a_fresh_label_data()
{
    QTest::addColumn<QStringList>("texts");

    const auto at = [](const QString& time) { return replaced(CLOCK, "14:03:09", time); };
    // Back to the digits the label was filled with, then a change that is not only digits.
    QTest::newRow("clock") << QStringList{CLOCK,
                                          at("14:03:10"),
                                          at("14:03:11"),
                                          at("14:03:59"),
                                          at("14:04:00"),
                                          CLOCK,
                                          at("14:04:01"),
                                          replaced(at("14:04:02"), "2024/05/08 (水)", "2024/05/09 (木)"),
                                          replaced(at("14:04:03"), "2024/05/08 (水)", "2024/05/09 (木)")};
    // Italic digits lean past their advances into their neighbours' places.
    const QString italic = replaced(CLOCK, "font-size:24px;", "font-size:48px; font-style: italic;");
    QTest::newRow("italic") << QStringList{italic,
                                           replaced(italic, "14:03:09", "14:03:10"),
                                           replaced(italic, "14:03:09", "14:03:11"),
                                           replaced(italic, "14:03:09", "14:04:17"),
                                           replaced(italic, "14:03:09", "14:04:18")};
    const auto left = [](const QString& countdown, const QString& clock) {
        return replaced(replaced(WITH_COUNTDOWN, "00:10:00", countdown), "PM 02:03", clock);
    };
    QTest::newRow("countdown") << QStringList{WITH_COUNTDOWN,
                                              left("00:09:59", "PM 02:03"),
                                              left("00:09:58", "PM 02:03"),
                                              left("00:00:00", "PM 02:04"),
                                              replaced(left("00:00:01", "PM 02:04"), "「朝会」", "「朝」"),
                                              left("00:11:11", "PM 11:11")};
}

// Tick after tick, the window holds what a label that showed each text from the start paints,
// and the label paints itself whole as a plain QLabel does.
void TestClockLabel::ticks_paint_like_a_fresh_label()
{
    QFETCH(QStringList, texts);

    ClockLabel shown;
    style(shown, Qt::AlignCenter, 15, texts.first());
    shown.resize(320, 240);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    PaintRegions regions(shown);
    QTRY_VERIFY(!backing_image(shown).isNull());
    for (const QString& text : texts.sliced(1)) {
        regions.take();
        shown.show_text(text);
        QTRY_VERIFY(!regions.peek().isEmpty());

        ClockLabel fresh;
        style(fresh, Qt::AlignCenter, 15, text);
        fresh.resize(shown.size());
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        QTRY_VERIFY(!backing_image(fresh).isNull());
        QCOMPARE(backing_image(shown), backing_image(fresh));

        QLabel reference;
        style(reference, Qt::AlignCenter, 15, text);
        QCOMPARE(shown.sizeHint(), reference.sizeHint());
        QCOMPARE(shot(shown, shown.size()), shot(reference, shown.size()));
    }
}

QTEST_MAIN(TestClockLabel)
#include "tst_clock_label.moc"
