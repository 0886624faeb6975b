#pragma once

#include <QByteArray>

#include <cstddef>

// A feed's body as it arrives, piece by piece, with a fingerprint taken on the way: each piece
// is hashed right after it is copied in, while it is still in the cache, so a body that turns
// out unchanged is not read a second time.
//
// The fingerprint is the length and one 64-bit hash, chained over fixed blocks so that it does
// not depend on how the network cut the body up. The hash is not cryptographic, which is no
// loss: a collision could only be made by the feed's own server, and would only show that
// server's earlier events.
class FeedBody
{
public:
    struct Fingerprint
    {
        qsizetype size = 0;
        std::size_t hash = 0;
        bool operator==(const Fingerprint&) const = default;
    };

    FeedBody() = default;
    explicit FeedBody(QByteArray whole);

    // The piece is copied and let go at once, so that the network layer can use its buffer again
    // (kept pieces stayed in its heap after the fetch, 10 MB for an 11 MB feed).
    void append(const QByteArray& piece);

    // Of everything appended so far.
    Fingerprint fingerprint() const;
    QByteArray take_bytes();

private:
    // Fixed: the fingerprints only ever meet others of the same process.
    static constexpr std::size_t SEED = 0x243f6a8885a308d3ULL;

    void hash_whole_blocks();

    QByteArray bytes;
    qsizetype hashed = 0; // bytes[0, hashed) are in `hash`, a whole number of blocks
    std::size_t hash = SEED;
};
