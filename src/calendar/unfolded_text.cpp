#include "calendar/unfolded_text.h"

#include "calendar/utf8_decode.h"
#include "calendar/vector_paths.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// Copies UTF-16 up to the first CR or LF; returns how many characters were copied.
qsizetype copy_to_line_end(const char16_t* in, qsizetype count, char16_t* out)
{
    qsizetype done = 0;
#if defined(VELTRINO_SSE2)
    // Eight characters at a time while none of them ends a line. `count` leaves room for the
    // whole group even when it holds a line end.
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    while (count - done >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), chunk);
        if (mask != 0)
            return done + std::countr_zero(static_cast<unsigned>(mask)) / 2;
        done += 8;
    }
#endif
    while (done < count && in[done] != u'\r' && in[done] != u'\n') {
        out[done] = in[done];
        ++done;
    }
    return done;
}

// At the CR or LF in[pos]: moves past the line end, and past the one blank or tab that makes it a
// fold; returns whether a line feed stands for it in the text.
template <typename Unit>
bool pass_line_end(const Unit* in, qsizetype size, qsizetype& pos)
{
    pos += (in[pos] == '\r' && pos + 1 < size && in[pos + 1] == '\n') ? 2 : 1;
    if (pos < size && (in[pos] == ' ' || in[pos] == '\t')) {
        ++pos;
        return false;
    }
    return true;
}

// Fills `out` with the unfolded text of in[pos...]; `copy_line` copies up to the next line end.
// Stops with fewer than two units of room left, which a surrogate pair needs.
template <typename Unit, typename CopyLine>
qsizetype
unfold(const Unit* in, qsizetype size, qsizetype& pos, char16_t* const out_begin, qsizetype room, CopyLine copy_line)
{
    char16_t* out = out_begin;
    char16_t* const out_end = out_begin + room;
    while (pos < size && out_end - out >= 2) {
        out += copy_line(out, out_end - out);
        if (pos >= size || out_end - out < 2)
            break;
        if (pass_line_end(in, size, pos))
            *out++ = u'\n';
    }
    return out - out_begin;
}

} // namespace

UnfoldedText::UnfoldedText(QStringView source)
    : text(source)
    , from_bytes(false)
{
}

UnfoldedText::UnfoldedText(QByteArrayView utf8)
    : bytes(utf8)
    , from_bytes(true)
{
}

QStringView UnfoldedText::held() const
{
    return {buffer.get(), count};
}

qsizetype UnfoldedText::start() const
{
    return first;
}

qsizetype UnfoldedText::end() const
{
    return first + count;
}

bool UnfoldedText::read_more(qsizetype keep)
{
    const qsizetype drop = std::clamp(keep - first, qsizetype{0}, count);
    if (drop > 0) {
        std::memmove(buffer.get(), buffer.get() + drop, static_cast<std::size_t>(count - drop) * sizeof(char16_t));
        count -= drop;
        first += drop;
    }
    if (capacity - count < PIECE) {
        // What is kept (an open block) may be long: growing by doubling keeps the copying linear,
        // and realloc moves a large buffer by remapping its pages, so that the old and the new one
        // are not both held (with a copy, a block of 110 MB peaked at 378 MB instead of 260 MB).
        const qsizetype grown = std::max(capacity * 2, count + PIECE);
        const std::size_t size = static_cast<std::size_t>(grown) * sizeof(char16_t);
        auto* larger = static_cast<char16_t*>(std::realloc(buffer.get(), size));
        if (larger == nullptr)
            throw std::bad_alloc();
        buffer.release();
        buffer.reset(larger);
        capacity = grown;
    }
    const qsizetype made = unfold_into(buffer.get() + count, capacity - count);
    count += made;
    return made > 0;
}

qsizetype UnfoldedText::unfold_into(char16_t* out, qsizetype room)
{
    if (from_bytes) {
        // Line ends are found in the bytes: an ASCII byte is never part of a multi-byte sequence
        // (a sequence cut short ends before it), so the decoded text has its line ends, blanks and
        // tabs exactly where the bytes have them.
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        return unfold(in, bytes.size(), pos, out, room, [&](char16_t* to, qsizetype space) {
            return decode_utf8_to_line_end(bytes, pos, to, space);
        });
    }
    const char16_t* in = text.utf16();
    return unfold(in, text.size(), pos, out, room, [&](char16_t* to, qsizetype space) {
        const qsizetype copied = copy_to_line_end(in + pos, std::min(text.size() - pos, space), to);
        pos += copied;
        return copied;
    });
}
