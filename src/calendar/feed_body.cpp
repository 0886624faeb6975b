#include "calendar/feed_body.h"

#include <QHashFunctions>

#include <algorithm>
#include <utility>

namespace {

// Small enough that a block seldom straddles two pieces (Qt hands over tens of kilobytes at a
// time), large enough that a call per block costs nothing next to hashing it.
constexpr qsizetype BLOCK_BYTES = 4096;

} // namespace

FeedBody::FeedBody(QByteArray whole)
{
    append(std::move(whole));
}

void FeedBody::append(QByteArray piece)
{
    const char* data = piece.constData();
    qsizetype left = piece.size();
    if (!partial.isEmpty()) {
        const qsizetype taken = std::min(left, BLOCK_BYTES - partial.size());
        partial.append(data, taken);
        data += taken;
        left -= taken;
        if (partial.size() == BLOCK_BYTES) {
            hash = qHashBits(partial.constData(), BLOCK_BYTES, hash);
            partial.clear();
        }
    }
    for (; left >= BLOCK_BYTES; data += BLOCK_BYTES, left -= BLOCK_BYTES)
        hash = qHashBits(data, BLOCK_BYTES, hash);
    partial.append(data, left);
    size += piece.size();
    if (!piece.isEmpty())
        pieces.append(std::move(piece));
}

FeedBody::Fingerprint FeedBody::fingerprint() const
{
    return {size, partial.isEmpty() ? hash : qHashBits(partial.constData(), std::size_t(partial.size()), hash)};
}

QByteArray FeedBody::take_bytes()
{
    QByteArray whole;
    if (pieces.size() == 1) {
        whole = std::move(pieces.first());
    } else {
        // Each piece goes as soon as it is copied, so the body is not held twice.
        whole.reserve(size);
        for (QByteArray& piece : pieces)
            whole.append(std::exchange(piece, QByteArray()));
    }
    pieces.clear();
    return whole;
}
