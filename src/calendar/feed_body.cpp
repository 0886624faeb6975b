#include "calendar/feed_body.h"

#include <QHashFunctions>

#include <utility>

namespace {

// Small enough that what a piece completes is hashed while it is in the cache, large enough that
// a call per block costs nothing next to hashing it.
constexpr qsizetype BLOCK_BYTES = 4096;

} // namespace

FeedBody::FeedBody(QByteArray whole)
    : bytes(std::move(whole))
{
    hash_whole_blocks();
}

void FeedBody::append(const QByteArray& piece)
{
    bytes.append(piece);
    hash_whole_blocks();
}

void FeedBody::hash_whole_blocks()
{
    for (; bytes.size() - hashed >= BLOCK_BYTES; hashed += BLOCK_BYTES)
        hash = qHashBits(bytes.constData() + hashed, BLOCK_BYTES, hash);
}

FeedBody::Fingerprint FeedBody::fingerprint() const
{
    const qsizetype rest = bytes.size() - hashed;
    return {bytes.size(), rest == 0 ? hash : qHashBits(bytes.constData() + hashed, std::size_t(rest), hash)};
}

QByteArray FeedBody::take_bytes()
{
    return std::move(bytes);
}
