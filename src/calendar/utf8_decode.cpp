#include "calendar/utf8_decode.h"

#include "calendar/vector_paths.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

// Whether the plain ASCII copy also stops at CR and LF.
enum class Stop
{
    AtNonAscii,
    AtLineEnd
};

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

template <Stop STOP>
bool copies_plainly(unsigned char byte)
{
    return byte < 0x80 && (STOP == Stop::AtNonAscii || (byte != '\r' && byte != '\n'));
}

#if !defined(VELTRINO_SSE2)
// Whether any byte of `word` is zero (the classic bit trick; exact for the word as a whole).
bool has_zero_byte(std::uint64_t word)
{
    return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
}
#endif

// Widens bytes to UTF-16 for as long as they copy plainly; returns how many were copied. Feeds are
// mostly ASCII, so this loop carries most of the work.
template <Stop STOP>
qsizetype copy_plain(const unsigned char* in, qsizetype count, char16_t* out)
{
    qsizetype done = 0;
#if defined(VELTRINO_SSE2)
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (count - done >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        __m128i stops = chunk; // the high bit of each byte marks non-ASCII
        if constexpr (STOP == Stop::AtLineEnd)
            stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        // Widen all sixteen (`count` leaves room for them), but count only those before a stop.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 8), _mm_unpackhi_epi8(chunk, zero));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0)
            return done + std::countr_zero(static_cast<unsigned>(mask));
        done += 16;
    }
#else
    while (count - done >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in + done, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
        if constexpr (STOP == Stop::AtLineEnd) {
            if (has_zero_byte(word ^ 0x0D0D0D0D0D0D0D0DULL) || has_zero_byte(word ^ 0x0A0A0A0A0A0A0A0AULL))
                break;
        }
        for (int i = 0; i < 8; ++i)
            out[done + i] = in[done + i];
        done += 8;
    }
#endif
    while (done < count && copies_plainly<STOP>(in[done])) {
        out[done] = in[done];
        ++done;
    }
    return done;
}

// Length of the sequence a lead byte announces, with the allowed range of its second byte
// (Unicode table 3-7); 0 for a byte that cannot start a sequence.
struct Lead
{
    int length;
    unsigned char second_low;
    unsigned char second_high;
};

Lead lead_of(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF}; // below A0 would be overlong
    if (byte == 0xED)
        return {3, 0x80, 0x9F}; // A0 and above would be a surrogate
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF}; // below 90 would be overlong
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F}; // 90 and above would pass U+10FFFF
    return {0, 0, 0};
}

// Decodes the sequence that starts with the non-ASCII byte at in[pos] into one or two units, by
// the general rule; returns the new end of the output.
char16_t* decode_sequence(const unsigned char* in, qsizetype size, qsizetype& pos, char16_t* out)
{
    const unsigned char first = in[pos];
    const Lead lead = lead_of(first);
    if (lead.length == 0) {
        ++pos;
        *out++ = REPLACEMENT;
        return out;
    }
    // Take bytes while they fit; a misfit ends the maximal subpart, which becomes one
    // replacement, and decoding resumes at the misfit byte.
    char32_t code = first & (0xFF >> (lead.length + 1));
    int taken = 1;
    while (taken < lead.length && pos + taken < size) {
        const unsigned char next = in[pos + taken];
        const bool fits = taken == 1 ? (next >= lead.second_low && next <= lead.second_high) : is_continuation(next);
        if (!fits)
            break;
        code = (code << 6) | (next & 0x3F);
        ++taken;
    }
    pos += taken;
    if (taken < lead.length) {
        *out++ = REPLACEMENT;
    } else if (code >= 0x10000) {
        *out++ = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        *out++ = static_cast<char16_t>(code);
    }
    return out;
}

// A lead byte of three bytes whose second may be any continuation byte (not E0 or ED).
bool leads_plain_three(unsigned char byte)
{
    return byte >= 0xE1 && byte <= 0xEF && byte != 0xED;
}

// Decodes from `start` while at least two units of room are left (a surrogate pair needs them).
template <Stop STOP>
qsizetype decode(const unsigned char* in, qsizetype size, qsizetype& start, char16_t* const out_begin, qsizetype room)
{
    const unsigned char* p = in + start;
    const unsigned char* const in_end = in + size;
    char16_t* out = out_begin;
    char16_t* const out_end = out_begin + room;
    while (p < in_end && out_end - out >= 2) {
        const qsizetype plain = copy_plain<STOP>(p, std::min<qsizetype>(in_end - p, out_end - out), out);
        p += plain;
        out += plain;
        // Then a run of non-ASCII characters, up to the end of the bytes or the room, or a line end.
        while (p < in_end && out_end - out >= 2 && *p >= 0x80) {
            // Three-byte (CJK) and two-byte (accented Latin) characters are most of it; take them
            // without the general checks.
            if (in_end - p >= 3 && leads_plain_three(p[0]) && is_continuation(p[1]) && is_continuation(p[2])) {
                *out++ = static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
                p += 3;
            } else if (in_end - p >= 2 && p[0] >= 0xC2 && p[0] <= 0xDF && is_continuation(p[1])) {
                *out++ = static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
            } else {
                qsizetype pos = p - in;
                out = decode_sequence(in, size, pos, out);
                p = in + pos;
            }
        }
        if (p < in_end && *p < 0x80 && !copies_plainly<STOP>(*p))
            break; // a line end
    }
    start = p - in;
    return out - out_begin;
}

} // namespace

QString decode_utf8_replacing(const QByteArray& bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    // Every sequence yields no more UTF-16 units than it has bytes; the one unit more gives a
    // lone last byte the two units of room that every step asks for.
    QString text(size + 1, Qt::Uninitialized);
    qsizetype pos = 0;
    auto* const out = reinterpret_cast<char16_t*>(text.data());
    const qsizetype written = decode<Stop::AtNonAscii>(in, size, pos, out, size + 1);
    text.resize(written);
    return text;
}

qsizetype decode_utf8_to_line_end(QByteArrayView bytes, qsizetype& pos, char16_t* out, qsizetype room)
{
    return decode<Stop::AtLineEnd>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), pos, out, room);
}
