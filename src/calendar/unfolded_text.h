#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstdlib>
#include <memory>

// The text of a feed with CR LF and lone CR turned into LF and folded lines joined (a line end
// followed by a blank or tab goes, together with that one character), made a piece at a time from
// UTF-16 text or from UTF-8 bytes, so that only the part still being read is held: a feed is not
// held a second time, and decoding, line ends and unfolding cost one pass over data that stays in
// the cache. Positions count characters of the whole unfolded text from its start.
class UnfoldedText
{
public:
    // Each step of reading makes room for this many characters and fills it while the input
    // lasts. 32 KiB of UTF-16 stays in the cache while the blocks in it are read.
    static constexpr qsizetype PIECE = 16384;

    explicit UnfoldedText(QStringView text);
    // Decodes as decode_utf8_replacing does.
    explicit UnfoldedText(QByteArrayView utf8);

    // The characters held, from position start() up to end().
    QStringView held() const;
    qsizetype start() const;
    qsizetype end() const;

    // Lets go of the characters before position `keep` (at most end()) and makes the next piece;
    // false when the input was used up and nothing more was made.
    bool read_more(qsizetype keep);

private:
    qsizetype unfold_into(char16_t* out, qsizetype room);

    QStringView text;
    QByteArrayView bytes;
    bool from_bytes;
    qsizetype pos = 0; // in the input

    struct Free
    {
        void operator()(char16_t* units) const
        {
            std::free(units);
        }
    };
    std::unique_ptr<char16_t[], Free> buffer;
    qsizetype capacity = 0;
    qsizetype first = 0; // position of buffer[0]
    qsizetype count = 0;
};
