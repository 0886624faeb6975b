#include "calendar/utf8_decode.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Widens ASCII bytes to UTF-16 for as long as they stay ASCII; returns how many were copied.
// Feeds are mostly ASCII, so this loop carries nearly all of the work.
qsizetype copy_ascii(const unsigned char* in, qsizetype count, char16_t* out)
{
    qsizetype done = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (count - done >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        const int high_bits = _mm_movemask_epi8(chunk);
        if (high_bits != 0) {
            // Copy the ASCII bytes before the first non-ASCII one and stop there.
            const int ascii = __builtin_ctz(static_cast<unsigned>(high_bits));
            for (int i = 0; i < ascii; ++i)
                out[done + i] = in[done + i];
            return done + ascii;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 8), _mm_unpackhi_epi8(chunk, zero));
        done += 16;
    }
#else
    while (count - done >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in + done, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
        for (int i = 0; i < 8; ++i)
            out[done + i] = in[done + i];
        done += 8;
    }
#endif
    while (done < count && in[done] < 0x80) {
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

} // namespace

QString decode_utf8_replacing(const QByteArray& bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    // Every sequence yields no more UTF-16 units than it has bytes, so this is enough.
    QString text(size, Qt::Uninitialized);
    char16_t* const out_begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = out_begin;

    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype ascii = copy_ascii(in + pos, size - pos, out);
        pos += ascii;
        out += ascii;
        if (pos >= size)
            break;

        const unsigned char first = in[pos];
        const Lead lead = lead_of(first);
        if (lead.length == 0) {
            *out++ = REPLACEMENT;
            ++pos;
            continue;
        }
        // Take bytes while they fit; a misfit ends the maximal subpart, which becomes one
        // replacement, and decoding resumes at the misfit byte.
        char32_t code = first & (0xFF >> (lead.length + 1));
        int taken = 1;
        while (taken < lead.length && pos + taken < size) {
            const unsigned char next = in[pos + taken];
            const bool fits = taken == 1 ? (next >= lead.second_low && next <= lead.second_high)
                                         : is_continuation(next);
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
    }
    text.resize(out - out_begin);
    return text;
}
