#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.1 reply from the bytes of its connection as they come, and keeps its framing
// strictly: a chunk size that is not hex, data not followed by its line end, a length the body
// never reaches or a close before the end are errors, never a shorter body. Replies to HEAD are
// never read, so every status but 1xx, 204 and 304 has a body.
//
// Bytes may be handed over in any pieces. Where the framing says how many body bytes come next,
// the caller may read them straight into the body (`direct_room` / `direct_begin` /
// `direct_end`) instead of through `consume`, which saves a copy of large bodies.
class HttpReplyReader
{
public:
    enum class State
    {
        Header, // status line and fields, or an interim 1xx reply
        Body, // the final reply's header is whole
        Complete, // the whole reply has been read; later bytes are ignored
        Failed,
    };

    // More than any real server sends (a few kB, cookies and policies included), and bounded so
    // that a server cannot make us hold or scan an endless header.
    static constexpr qsizetype MAX_HEADER_BYTES = 64 * 1024;

    explicit HttpReplyReader(qint64 max_body_bytes);

    void consume(QByteArrayView bytes);
    // The peer closed the connection.
    void end_of_stream();
    // Ends the read with `reason`, unless it has already ended.
    void fail(const QString& reason);

    // How many of the next bytes are body bytes that may be written straight into the body.
    qsizetype direct_room() const;
    // Makes room for `size` (at most `direct_room()`) bytes at the body's end, to be filled by
    // the caller before `direct_end` says how many it wrote.
    char* direct_begin(qsizetype size);
    void direct_end(qsizetype written);

    State state() const
    {
        return state_;
    }
    const QString& error() const
    {
        return error_;
    }
    int status() const
    {
        return status_;
    }
    // The first field of that name (case-insensitive), trimmed; null when there is none.
    QByteArray header(QByteArrayView name) const;
    const QByteArray& body() const
    {
        return body_;
    }
    QByteArray take_body();

private:
    enum class Framing
    {
        None,
        Length,
        Chunked,
        UntilClose,
    };
    enum class ChunkPart
    {
        SizeLine,
        Data,
        DataEnd,
        Trailer,
    };

    void consume_header(QByteArrayView& bytes);
    void consume_chunked(QByteArrayView& bytes);
    // Takes bytes into `line_` up to a line feed. Once the line is whole (in `line_` without its
    // CR LF), returns its size with the line end; 0 before that, or when it grows past
    // `max_raw_size`, which fails with `too_long`.
    qsizetype take_line(QByteArrayView& bytes, qsizetype max_raw_size, const QString& too_long);
    // A line of the header block or of the trailers, which are bounded together.
    bool take_header_line(QByteArrayView& bytes, const QString& too_long);
    void read_status_line();
    void read_field_line();
    void start_body();
    void read_chunk_size();
    // Body bytes whose count the framing gives: the whole body's, or the current chunk's.
    void take_counted(QByteArrayView& bytes);
    void counted_arrived(qsizetype size);
    void append_body(QByteArrayView bytes);
    void fail_over_limit();
    void finish();

    const qint64 max_body_bytes_;
    State state_ = State::Header;
    QString error_;
    int status_ = 0;
    bool status_seen_ = false;
    QList<QPair<QByteArray, QByteArray>> fields_;
    qsizetype header_bytes_ = 0; // all header blocks and trailers together
    QByteArray line_;
    Framing framing_ = Framing::None;
    ChunkPart chunk_part_ = ChunkPart::SizeLine;
    qint64 remaining_ = 0; // body bytes still to come, for Length and a chunk's data
    QByteArray body_;
    qsizetype direct_size_ = -1; // the body's size before `direct_begin`, while it is open
};
