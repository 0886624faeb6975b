#pragma once

// The overlay's repaint, end to end.
//
// On a tick (ClockManager's one timer, just past each second: tick_schedule.h) every
// ClockWindow::update_time composes its rich text (clock_text.h). The same text as before stops
// there. Otherwise ClockLabel::show_text takes it:
//  - document_runs.h compares it with the text the label's document was filled from. When only
//    digits between tags differ (a new second), it finds them character by character; otherwise
//    html_runs.h splits the text at its tags to find the texts that differ.
//  - Digits of a font whose digits keep their places (substituted_digits.h) are not written into
//    the document: the laid-out glyphs are painted with the new digits' glyphs in their places,
//    and only where the changed digits may leave ink is repainted. No layout, no shaping.
//  - Other edits of texts between tags are made in place, so the document lays out only the
//    blocks they touched. Other text refills the document from the whole markup.
//  - text_damage.h compares the laid-out rows before and after, and narrows each changed row to
//    the span of its edits; only those rectangles are asked to repaint. A row that appeared,
//    went away or moved, or a new window size, repaints everything.
//  - ClockWindow::paintEvent copies the rounded background (background_cache.h, drawn again only
//    when size, colour, radius or pixel ratio change) into the repainted rectangles alone
//    (region_copy.h); the label then paints its document through the same rectangles.
// Cached across ticks: the label's document with its layout and shaped glyphs, the map of its
// texts (DocumentRuns), the natural size, the width last painted at, and the background picture.

#include "overlay/document_runs.h"
#include "overlay/substituted_digits.h"
#include "overlay/text_damage.h"

#include <QHash>
#include <QLabel>
#include <QSizeF>
#include <QString>
#include <QTextDocument>

#include <optional>

// A QLabel for the overlay's rich text that lays the text out once per change rather than about
// a dozen times. QLabel finds its size hint by three size computations that each lay the whole
// document out twice, and lays it out again to paint. This label keeps one document of its own,
// filled from text() when the text or font changes, lays it out once to measure it, again only
// when it is painted at another width, and paints it as QLabel does: same frame, contents
// rectangle, margin, indent and vertical alignment. It covers what the overlay shows, rich text
// without word wrap or buddy; plain text and no text are left to QLabel.
class ClockLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit ClockLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // Shows `html` as setText does, but repaints only the rows whose text or formats changed
    // when every row keeps its place: a new second changes the digits of one row, and painting
    // and sending the whole translucent window for them is most of an idle second's cost.
    void show_text(const QString& html);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool shows_rich_text() const;
    void sync_document() const;
    void measure() const; // lays the document out at the width it is painted at, and sizes it
    Qt::Alignment visual_alignment() const;
    // The width of an 'x', which QLabel's automatic indent is made of.
    int x_width() const;
    QRect document_rect() const;
    QRect text_place() const; // where the laid-out document is painted
    QList<TextRow> rows() const;
    // Shows `html` by substituting digits when that is all that changed; false, with nothing
    // done, otherwise.
    bool show_digits(const QString& html);
    // The document as text() says, substituted digits written in, before it changes.
    void write_digits() const;
    // Asks to repaint the changed rows (document rectangles), narrowed to the edited places.
    void update_rows(const QList<QRectF>& changed);

    // Filled lazily from the label's own properties, so const members keep it in step.
    mutable QTextDocument document;
    mutable QString document_text;
    mutable QFont document_font;
    mutable Qt::Alignment document_alignment;
    mutable bool document_filled = false;
    mutable DocumentRuns runs; // where the text's pieces lie in the document
    mutable SubstitutedDigits digits; // shown in place of the document's own, when any
    mutable QHash<qint64, bool> digits_in_place; // digits' spans, by position and length: on one line, left to right
    // Where the last change's edits lie, when it was made by edits that moved no other text.
    mutable std::optional<QList<QRectF>> edited_places;
    mutable QSizeF natural_size; // the text's own size, as QLabel measures it without a width
    qreal painted_width = -1; // the width the document was last painted at
    mutable std::optional<QFont> x_width_font; // that x_width_of_font was measured in
    mutable int x_width_of_font = 0;
};
