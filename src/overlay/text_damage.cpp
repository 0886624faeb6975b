#include "overlay/text_damage.h"

std::optional<QList<QRectF>> changed_rows(const QList<TextRow>& before, const QList<TextRow>& after)
{
    if (before.size() != after.size())
        return std::nullopt;
    QList<QRectF> rects;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i].rect != after[i].rect)
            return std::nullopt;
        if (before[i] != after[i])
            rects.append(after[i].rect);
    }
    return rects;
}
