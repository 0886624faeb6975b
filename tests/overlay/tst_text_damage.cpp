/*
 * Exercises two functions that work out how little of a text has to be repainted. changed_rows
 * compares old and new rows and returns the rectangles of those that differ, or no value when rows
 * were added, removed, moved or resized. narrowed_rows cuts row rectangles down to the
 * surroundings of known edits. Each test is fed by its _data table, and the first one compares
 * against CLOCK.
 */
#include "overlay/text_damage.h"

#include <QTest>

namespace {

TextRow row(const QString& text, qreal top, qreal height = 20)
{
    return {text, {}, {}, {}, QRectF(0, top, 200, height)};
}

TextRow bold(TextRow plain)
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    // The range spans the whole text, so the row differs from the plain one in its formats alone.
    plain.formats = {{0, int(plain.text.size()), format}};
    return plain;
}

const QList<TextRow> CLOCK{row("Tokyo", 0), row("2024/05/08", 20), row("14:03:09", 40)};

} // namespace

using Rows = QList<TextRow>;
using Rects = QList<QRectF>;

class TestTextDamage : public QObject
{
    Q_OBJECT

private slots:
    void changed_rows_data();
    void changed_rows();
    void narrowed_rows_data();
    void narrowed_rows();
};

void TestTextDamage::changed_rows_data()
{
    QTest::addColumn<Rows>("after");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<Rects>("rects");

    QTest::newRow("unchanged") << CLOCK << true << Rects{};
    QTest::newRow("a new second") << Rows{CLOCK[0], CLOCK[1], row("14:03:10", 40)} << true
                                  << Rects{QRectF(0, 40, 200, 20)};
    QTest::newRow("two rows") << Rows{row("Paris", 0), CLOCK[1], row("14:03:10", 40)} << true
                              << Rects{QRectF(0, 0, 200, 20), QRectF(0, 40, 200, 20)};
    QTest::newRow("format only") << Rows{CLOCK[0], bold(CLOCK[1]), CLOCK[2]} << true << Rects{QRectF(0, 20, 200, 20)};
    // Growing from 20 to 24 changes the row's geometry, which rules out a partial repaint.
    QTest::newRow("row taller") << Rows{CLOCK[0], CLOCK[1], row("14:03:10", 40, 24)} << false << Rects{};
    QTest::newRow("rows moved") << Rows{row("Tokyo", 2), CLOCK[1], CLOCK[2]} << false << Rects{};
    QTest::newRow("row added") << Rows{CLOCK[0], CLOCK[1], CLOCK[2], row("next", 60)} << false << Rects{};
    QTest::newRow("row gone") << Rows{CLOCK[0], CLOCK[1]} << false << Rects{};
}

void TestTextDamage::changed_rows()
{
    QFETCH(Rows, after);
    QFETCH(bool, partial);
    QFETCH(Rects, rects);
    // Without the :: the name would find this test method instead of the function under test.
    const std::optional<QList<QRectF>> changed = ::changed_rows(CLOCK, after);
    QCOMPARE(changed.has_value(), partial);
    if (changed)
        QCOMPARE(*changed, rects);
}

using Edits = std::optional<QList<QRectF>>;

void TestTextDamage::narrowed_rows_data()
{
    QTest::addColumn<Rects>("rows");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<Rects>("narrowed");

    const Rects rows{QRectF(0, 0, 200, 20), QRectF(0, 40, 200, 20)};
    // An empty optional means the edits are not known, which differs from a list of them: the rows
    // stay whole.
    QTest::newRow("edits unknown") << rows << Edits() << rows;
    // The edit spans x 150 to 160; 20 more on each side makes 130 to 180.
    QTest::newRow("one digit") << rows.mid(1) << Edits(Rects{QRectF(150, 40, 10, 20)})
                               << Rects{QRectF(130, 40, 50, 20)};
    // Edits on one row join into one span whatever their order: 60 to 110, widened to 40 to 130.
    QTest::newRow("two edits on a row, one on another")
        << rows << Edits(Rects{QRectF(100, 0, 10, 20), QRectF(60, 0, 5, 20), QRectF(150, 40, 10, 20)})
        << Rects{QRectF(40, 0, 90, 20), QRectF(130, 40, 50, 20)};
    // Widening would reach from -15 to 215, so it is cut to the row's 0 to 200.
    QTest::newRow("widened up to the row's ends")
        << rows.mid(0, 1) << Edits(Rects{QRectF(5, 0, 190, 20)}) << rows.mid(0, 1);
    // The row changed, but not by an edit known on it (another line of its block moved it).
    QTest::newRow("no edit on the row") << rows << Edits(Rects{QRectF(150, 40, 10, 20)})
                                        << Rects{rows[0], QRectF(130, 40, 50, 20)};
    // The edit begins at y 20, just where the row ends; touching the edge does not make it an edit
    // on this row.
    QTest::newRow("an edit on the next row")
        << rows.mid(0, 1) << Edits(Rects{QRectF(150, 20, 10, 20)}) << rows.mid(0, 1);
}

void TestTextDamage::narrowed_rows()
{
    QFETCH(Rects, rows);
    QFETCH(Edits, edits);
    QFETCH(Rects, narrowed);
    QCOMPARE(::narrowed_rows(rows, edits), narrowed);
}

QTEST_APPLESS_MAIN(TestTextDamage)
#include "tst_text_damage.moc"
