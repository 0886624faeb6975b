#pragma once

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
    mutable QHash<qint64, std::optional<QRectF>> digit_places; // of digits' spans, by position and length
    // Where the last change's edits lie, when it was made by edits that moved no other text.
    mutable std::optional<QList<QRectF>> edited_places;
    mutable QSizeF natural_size; // the text's own size, as QLabel measures it without a width
    qreal painted_width = -1; // the width the document was last painted at
};
