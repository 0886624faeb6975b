// Reply bytes -> HTTP reader, cut into pieces the input chooses: however the connection cuts a
// reply up, and whichever way the body bytes are taken, the outcome is the one of reading it
// whole, and a body is only ever kept whole and within its limit.
#include "fuzz_support.h"
#include "online/http_reply_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr qint64 MAX_BODY = 4096;

bool same(const HttpReplyReader& a, const HttpReplyReader& b)
{
    return a.state() == b.state() && a.error() == b.error() && a.status() == b.status() && a.body() == b.body();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte seeds the cuts; the second says whether the connection closes at the end.
    std::uint32_t cuts = data[0] * 2654435761u + 1;
    const bool closes = data[1] & 1;
    const QByteArrayView reply(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    HttpReplyReader whole(MAX_BODY);
    whole.consume(reply);
    HttpReplyReader pieces(MAX_BODY);
    for (qsizetype at = 0; at < reply.size();) {
        cuts = cuts * 1103515245u + 12345u;
        const qsizetype piece = std::min<qsizetype>(reply.size() - at, 1 + (cuts >> 16) % 64);
        if (const qsizetype room = pieces.direct_room(); room > 0 && (cuts & 1)) {
            const qsizetype direct = std::min(room, piece);
            std::memcpy(pieces.direct_begin(direct), reply.data() + at, static_cast<std::size_t>(direct));
            pieces.direct_end(direct);
            at += direct;
        } else {
            pieces.consume(reply.sliced(at, piece));
            at += piece;
        }
    }
    if (closes) {
        whole.end_of_stream();
        pieces.end_of_stream();
    }
    if (!same(whole, pieces))
        fail_check("a reply cut into pieces reads otherwise than whole");
    if (whole.body().size() > MAX_BODY)
        fail_check("a body past its limit");
    if (whole.state() == HttpReplyReader::State::Failed && (whole.error().isEmpty() || !whole.body().isEmpty()))
        fail_check("a failed read without its reason, or with a body");
    if (whole.state() == HttpReplyReader::State::Complete && whole.status() < 200)
        fail_check("an interim reply taken as the answer");
    return 0;
}
