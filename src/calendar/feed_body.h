#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>

// A feed's body as it arrives, piece by piece, with a fingerprint taken on the way: each piece
// is hashed while it is still in the cache, and the pieces are joined only when the body is
// wanted whole, so an unchanged feed is never copied.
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

    void append(QByteArray piece);

    // Of everything appended so far.
    Fingerprint fingerprint() const;
    // The bytes in one array; a body that came in one piece is handed over as it is.
    QByteArray take_bytes();

private:
    // Fixed: the fingerprints only ever meet others of the same process.
    static constexpr std::size_t SEED = 0x243f6a8885a308d3ULL;

    QList<QByteArray> pieces;
    qsizetype size = 0;
    std::size_t hash = SEED; // of the whole blocks so far
    QByteArray partial; // the start of the block that the next piece completes
};
