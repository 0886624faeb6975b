/*
 * Turns the bytes of one connection into a status, fields and a body, moving only forward from
 * Header through Body to Complete or Failed. `consume` passes each piece to the step that fits the
 * state and the framing; steps take bytes off the front of the view, while `line_`, `chunk_part_`
 * and `remaining_` carry unfinished work to the next call. `start_body` chooses the framing from
 * the final header. Body bytes come through `append_body` or the `direct_begin` and `direct_end`
 * pair, and `counted_arrived` notices when a known count has been reached.
 */
#include "online/http_reply_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 MIB = 1024 * 1024;
// A size, BWS and extensions; real ones are a few characters.
constexpr qsizetype MAX_CHUNK_LINE_BYTES = 4096;

QString size_text(qint64 bytes)
{
    // A limit of 67108864 reads "64 MiB", one of 1000000 reads "1000000 bytes", so no limit is
    // shown rounded.
    return bytes % MIB == 0 ? QStringLiteral("%1 MiB").arg(bytes / MIB) : QStringLiteral("%1 bytes").arg(bytes);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_token_char(char c)
{
    // `strchr` also finds the NUL that ends its list, which is why `is_token` rules NUL out before
    // asking.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c)
           || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool is_token(QByteArrayView text)
{
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](char c) { return c != '\0' && is_token_char(c); });
}

// "HTTP/1.x 200" with an optional reason; the status is 100 to 599.
int parse_status_line(const QByteArray& line)
{
    // "HTTP/1.1 200" is exactly 12 characters, so the size check makes every fixed index up to 11
    // valid.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !is_digit(line[7]) || line[8] != ' ')
        return 0;
    if (!is_digit(line[9]) || !is_digit(line[10]) || !is_digit(line[11]) || (line.size() > 12 && line[12] != ' '))
        return 0;
    const int status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return status >= 100 && status <= 599 ? status : 0;
}

// Every value of a field that may be repeated or hold a list, one per entry, trimmed.
QList<QByteArray> list_values(const QList<QPair<QByteArray, QByteArray>>& fields, QByteArrayView name)
{
    // Empty entries are kept: "5,,5" gives three values. `parse_content_length` refuses them,
    // while `start_body` drops them from the transfer codings.
    QList<QByteArray> values;
    for (const auto& [field, value] : fields) {
        if (field.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& entry : value.split(','))
            values.append(entry.trimmed());
    }
    return values;
}

// -1 unless every value is the same decimal number.
qint64 parse_content_length(const QList<QByteArray>& values)
{
    // Doubles as "no value accepted yet": "5, 5" gives 5, while "5, 6" and "+5" give -1.
    qint64 length = -1;
    for (const QByteArray& value : values) {
        // 18 digits stay below 2^63.
        if (value.isEmpty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), is_digit))
            return -1;
        const qint64 parsed = value.toLongLong();
        if (length >= 0 && parsed != length)
            return -1;
        length = parsed;
    }
    return length;
}

} // namespace

HttpReplyReader::HttpReplyReader(qint64 max_body_bytes)
    : max_body_bytes_(max_body_bytes)
{
}

void HttpReplyReader::consume(QByteArrayView bytes)
{
    // One piece may hold the end of the header and the start of the body, so the step is chosen
    // again after each state change.
    while (!bytes.isEmpty()) {
        if (state_ == State::Header) {
            consume_header(bytes);
        } else if (state_ != State::Body) {
            return;
        } else if (framing_ == Framing::Chunked) {
            consume_chunked(bytes);
        } else if (framing_ == Framing::Length) {
            take_counted(bytes);
        } else {
            append_body(bytes);
            bytes = {};
        }
    }
}

void HttpReplyReader::end_of_stream()
{
    // Only a body with neither length nor chunks may end by closing. After a complete reply `fail`
    // does nothing, so the usual close afterwards is no error.
    if (state_ == State::Body && framing_ == Framing::UntilClose)
        finish();
    else
        fail(QStringLiteral("Connection closed"));
}

void HttpReplyReader::fail(const QString& reason)
{
    // The first outcome stands: a later failure neither replaces the reason nor spoils a complete
    // reply.
    if (state_ == State::Complete || state_ == State::Failed)
        return;
    state_ = State::Failed;
    error_ = reason;
    // A partial body is dropped so that it can't pass for a whole one. Any pointer from
    // `direct_begin` ends with it, and the -1 makes a following `direct_end` return at once.
    body_ = {};
    direct_size_ = -1;
}

qsizetype HttpReplyReader::direct_room() const
{
    if (state_ != State::Body)
        return 0;
    switch (framing_) {
    case Framing::Length: return static_cast<qsizetype>(remaining_);
    // Between chunks the next bytes are framing, which has to go through `consume`.
    case Framing::Chunked: return chunk_part_ == ChunkPart::Data ? static_cast<qsizetype>(remaining_) : 0;
    // With a limit of 100 and 40 bytes read the room is 61; filling it makes 101, which
    // `direct_end` refuses.
    case Framing::UntilClose:
        // One byte more than the limit allows, so that a body past it is seen.
        return static_cast<qsizetype>(max_body_bytes_ - body_.size() + 1);
    case Framing::None: break;
    }
    return 0;
}

char* HttpReplyReader::direct_begin(qsizetype size)
{
    // From here to `direct_end` the body's size includes bytes not yet written, so the real size
    // is kept aside.
    direct_size_ = body_.size();
    body_.resize(direct_size_ + std::clamp<qsizetype>(size, 0, direct_room()));
    // Taken after the resize, which may move the data.
    return body_.data() + direct_size_;
}

void HttpReplyReader::direct_end(qsizetype written)
{
    if (direct_size_ < 0)
        return;
    written = std::clamp<qsizetype>(written, 0, body_.size() - direct_size_);
    body_.resize(direct_size_ + written);
    direct_size_ = -1;
    // These bytes bypassed `append_body`, so the limit is checked here. For the other framings it
    // was checked when the length or chunk size was read.
    if (framing_ == Framing::UntilClose) {
        if (body_.size() > max_body_bytes_)
            fail_over_limit();
        return;
    }
    counted_arrived(written);
}

QByteArray HttpReplyReader::header(QByteArrayView name) const
{
    for (const auto& [field, value] : fields_) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpReplyReader::take_body()
{
    // Leaves the reader without its body, so take it once, after the reply is complete.
    return std::move(body_);
}

void HttpReplyReader::consume_header(QByteArrayView& bytes)
{
    while (state_ == State::Header && !bytes.isEmpty()) {
        if (!take_header_line(bytes,
                              QStringLiteral("Reply header block larger than %1 KiB").arg(MAX_HEADER_BYTES / 1024)))
            return;
        if (!status_seen_)
            read_status_line();
        else if (line_.isEmpty())
            start_body();
        else
            read_field_line();
        // Reached only after a whole line. The early return above keeps a partial line for the
        // next piece to continue.
        line_.clear();
    }
}

void HttpReplyReader::consume_chunked(QByteArrayView& bytes)
{
    while (state_ == State::Body && !bytes.isEmpty()) {
        switch (chunk_part_) {
        case ChunkPart::SizeLine:
            if (!take_line(bytes, MAX_CHUNK_LINE_BYTES, QStringLiteral("Malformed chunk size line")))
                return;
            read_chunk_size();
            break;
        case ChunkPart::Data: take_counted(bytes); break;
        case ChunkPart::DataEnd: {
            // CR LF, or a bare LF.
            const QString unended = QStringLiteral("Malformed chunk: its data is not followed by a line end");
            // Two raw bytes leave room for CR LF only: "x" with a bare LF fits but leaves "x" in
            // `line_`, which fails below.
            if (!take_line(bytes, 2, unended))
                return;
            if (!line_.isEmpty())
                fail(unended);
            chunk_part_ = ChunkPart::SizeLine;
            break;
        }
        case ChunkPart::Trailer:
            if (!take_header_line(bytes,
                                  QStringLiteral("Reply trailer larger than %1 KiB").arg(MAX_HEADER_BYTES / 1024)))
                return;
            // Trailer fields are not used; the empty line ends the reply.
            if (line_.isEmpty())
                finish();
            break;
        }
        line_.clear();
    }
}

qsizetype HttpReplyReader::take_line(QByteArrayView& bytes, qsizetype max_raw_size, const QString& too_long)
{
    const void* found = std::memchr(bytes.data(), '\n', static_cast<std::size_t>(bytes.size()));
    const qsizetype take = found ? static_cast<const char*>(found) - bytes.data() + 1 : bytes.size();
    // Checked before appending, so `line_` never grows past its limit, even when no line feed ever
    // comes.
    if (line_.size() + take > max_raw_size) {
        fail(too_long);
        return 0;
    }
    line_.append(bytes.first(take));
    bytes = bytes.sliced(take);
    if (!found)
        return 0;
    // Counted with the line end, so an empty line still returns 1 or 2 and differs from the 0 of
    // an unfinished one.
    const qsizetype raw_size = line_.size();
    line_.chop(line_.endsWith("\r\n") ? 2 : 1);
    return raw_size;
}

bool HttpReplyReader::take_header_line(QByteArrayView& bytes, const QString& too_long)
{
    // After 65000 bytes of finished lines the next may take 536. The unfinished line isn't in
    // `header_bytes_` yet; `take_line` counts it through `line_`.
    const qsizetype raw_size = take_line(bytes, MAX_HEADER_BYTES - header_bytes_, too_long);
    header_bytes_ += raw_size;
    return raw_size > 0;
}

void HttpReplyReader::read_status_line()
{
    status_ = parse_status_line(line_);
    if (status_ == 0) {
        fail(QStringLiteral("Malformed status line"));
        return;
    }
    status_seen_ = true;
    fields_.clear();
}

void HttpReplyReader::read_field_line()
{
    // A line that starts with white space continues the last one, a form RFC 9112 retired.
    const qsizetype colon = line_.indexOf(':');
    // Covers a missing colon (-1) and an empty name (0). A space before the colon fails too, since
    // it is no token character.
    if (colon <= 0 || !is_token(QByteArrayView(line_).first(colon))) {
        fail(QStringLiteral("Malformed reply header line"));
        return;
    }
    fields_.append({line_.first(colon), line_.sliced(colon + 1).trimmed()});
}

void HttpReplyReader::start_body()
{
    if (status_ / 100 == 1) {
        if (status_ == 101) {
            fail(QStringLiteral("Reply switches protocols, which was not asked for"));
            return;
        }
        // An interim reply; the final one follows.
        status_seen_ = false;
        // Interim fields must not mix with the final reply's. `header_bytes_` is not reset, so
        // endless interim replies still run into the header limit.
        fields_.clear();
        return;
    }
    state_ = State::Body;
    // We ask for unencoded bodies, and a coded one would be read as garbage.
    const QByteArray coding = header("Content-Encoding").toLower();
    if (!coding.isEmpty() && coding != "identity") {
        fail(QStringLiteral("Reply is encoded as \"%1\", which was not asked for").arg(QString::fromLatin1(coding)));
        return;
    }
    // Must come before the length is read: a 304 may state the length of a body it doesn't send,
    // and the reader would wait for it.
    if (status_ == 204 || status_ == 304) {
        framing_ = Framing::None;
        finish();
        return;
    }
    QList<QByteArray> codings = list_values(fields_, "Transfer-Encoding");
    codings.removeAll(QByteArray());
    if (!codings.isEmpty()) {
        // The framing wins over any length; only chunked, once and last, was asked for.
        if (codings.size() > 1 || codings.front().compare("chunked", Qt::CaseInsensitive) != 0) {
            fail(QStringLiteral("Reply has the transfer coding \"%1\", which was not asked for")
                     .arg(QString::fromLatin1(codings.join(", "))));
            return;
        }
        framing_ = Framing::Chunked;
        chunk_part_ = ChunkPart::SizeLine;
        return;
    }
    const QList<QByteArray> lengths = list_values(fields_, "Content-Length");
    // Told apart here because `parse_content_length` would return -1 for a missing length as well
    // as for a malformed one.
    if (lengths.isEmpty()) {
        framing_ = Framing::UntilClose;
        return;
    }
    const qint64 length = parse_content_length(lengths);
    if (length < 0) {
        fail(QStringLiteral("Malformed Content-Length"));
        return;
    }
    // Comes before the reserve below, so an announced size can't claim more memory than the limit.
    if (length > max_body_bytes_) {
        fail(QStringLiteral("Reply of %1 bytes larger than the size limit of %2")
                 .arg(length)
                 .arg(size_text(max_body_bytes_)));
        return;
    }
    // One block of the announced size: growing in steps would copy the body each time.
    body_.reserve(static_cast<qsizetype>(length));
    framing_ = Framing::Length;
    remaining_ = length;
    // No further byte may arrive to end an empty body through `counted_arrived`.
    if (remaining_ == 0)
        finish();
}

void HttpReplyReader::read_chunk_size()
{
    qint64 size = 0;
    qsizetype i = 0;
    for (; i < line_.size() && hex_value(line_[i]) >= 0; ++i) {
        // At or below this bound, size * 16 + 15 still fits in 63 bits. "1a" gives 1 * 16 + 10 =
        // 26.
        if (size > (std::numeric_limits<qint64>::max() >> 4)) {
            fail(QStringLiteral("Malformed chunk size line"));
            return;
        }
        size = size * 16 + hex_value(line_[i]);
    }
    // Noted before blanks are skipped, so a line of blanks alone counts as having no size.
    const qsizetype digits = i;
    while (i < line_.size() && (line_[i] == ' ' || line_[i] == '\t'))
        ++i;
    // Extensions after ";" are not used.
    if (digits == 0 || (i < line_.size() && line_[i] != ';')) {
        fail(QStringLiteral("Malformed chunk size line"));
        return;
    }
    if (size == 0) {
        chunk_part_ = ChunkPart::Trailer;
        return;
    }
    // Subtracting avoids the overflow that adding a size near 2^63 to the body's could cause.
    if (size > max_body_bytes_ - body_.size()) {
        fail_over_limit();
        return;
    }
    remaining_ = size;
    chunk_part_ = ChunkPart::Data;
}

void HttpReplyReader::take_counted(QByteArrayView& bytes)
{
    const qsizetype size = static_cast<qsizetype>(std::min<qint64>(remaining_, bytes.size()));
    append_body(bytes.first(size));
    bytes = bytes.sliced(size);
    counted_arrived(size);
}

void HttpReplyReader::counted_arrived(qsizetype size)
{
    remaining_ -= size;
    // `append_body` may just have failed, and `finish` would overwrite that state with Complete.
    if (state_ != State::Body || remaining_ > 0)
        return;
    if (framing_ == Framing::Length)
        finish();
    else
        chunk_part_ = ChunkPart::DataEnd;
}

void HttpReplyReader::append_body(QByteArrayView bytes)
{
    if (bytes.size() > max_body_bytes_ - body_.size()) {
        fail_over_limit();
        return;
    }
    body_.append(bytes);
}

void HttpReplyReader::fail_over_limit()
{
    fail(QStringLiteral("Reply larger than the size limit of %1").arg(size_text(max_body_bytes_)));
}

void HttpReplyReader::finish()
{
    // The old state isn't checked, so call this only while in Body.
    state_ = State::Complete;
}
