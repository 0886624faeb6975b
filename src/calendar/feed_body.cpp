#include "calendar/feed_body.h"

#include <QHashFunctions>

#include <utility>

namespace {

// Small enough that the blocks a read completes are hashed while they are in the cache, large
// enough that a call per block costs nothing next to hashing it.
constexpr qsizetype BLOCK_BYTES = 4096;

} // namespace

FeedBody::FeedBody(QByteArray whole)
{
    complete(std::move(whole));
}

void FeedBody::arrived(QByteArrayView received)
{
    for (; received.size() - hashed >= BLOCK_BYTES; hashed += BLOCK_BYTES)
        hash = qHashBits(received.data() + hashed, BLOCK_BYTES, hash);
}

void FeedBody::complete(QByteArray whole)
{
    bytes = std::move(whole);
    arrived(bytes);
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
