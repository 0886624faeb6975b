/*
 * Works out which parts of a laid-out text need painting again by comparing two snapshots of its
 * rows. changed_rows() picks whole rows, and narrowed_rows() can then cut each of them down around
 * the known edits.
 */
#include "overlay/text_damage.h"

std::optional<QList<QRectF>> changed_rows(const QList<TextRow>& before, const QList<TextRow>& after)
{
    if (before.size() != after.size())
        return std::nullopt;
    QList<QRectF> rects;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Boxes are compared first, for each pair: a single moved row discards the rectangles
        // gathered so far.
        if (before[i].rect != after[i].rect)
            return std::nullopt;
        if (before[i] != after[i])
            rects.append(after[i].rect);
    }
    return rects;
}

QList<QRectF> narrowed_rows(const QList<QRectF>& rows, const std::optional<QList<QRectF>>& edits)
{
    if (!edits)
        return rows;
    QList<QRectF> narrowed;
    narrowed.reserve(rows.size());
    for (const QRectF& row : rows) {
        // Starts inside out, so that left > right still holds below if no edit's middle lies on
        // the row.
        qreal left = row.right();
        qreal right = row.left();
        for (const QRectF& edit : *edits) {
            const qreal middle = edit.center().y();
            if (middle < row.top() || middle >= row.bottom())
                continue;
            left = std::min(left, edit.left());
            right = std::max(right, edit.right());
        }
        if (left > right) {
            narrowed.append(row);
            continue;
        }
        // A row from 0 to 200, 20 high, with an edit from 50 to 60 becomes 30 to 80.
        left = std::max(row.left(), left - row.height());
        right = std::min(row.right(), right + row.height());
        narrowed.append(QRectF(left, row.top(), right - left, row.height()));
    }
    return narrowed;
}
