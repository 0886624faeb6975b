#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

// A feed's body with its fingerprint, taken while the body arrives: each time more of it has
// come, the new bytes are hashed while they are still in the cache, so a body that turns out
// unchanged is not read a second time.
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

    // The body so far, which starts with what was seen before.
    void arrived(QByteArrayView received);
    // The whole body, which starts with what arrived before.
    void complete(QByteArray whole);

    Fingerprint fingerprint() const;
    QByteArray take_bytes();

private:
    // Fixed: the fingerprints only ever meet others of the same process.
    static constexpr std::size_t SEED = 0x243f6a8885a308d3ULL;

    QByteArray bytes;
    qsizetype hashed = 0; // the first bytes in `hash`, a whole number of blocks
    std::size_t hash = SEED;
};
