/*
 * Feeds handwritten HTTP replies to an HttpReplyReader and checks the state, error text, status
 * and body it ends with. Most replies are rows of a table; for each row replies() builds a new
 * reader through read_reply() in all three feeding manners, with a body limit of 100 bytes, and
 * expects the same outcome each time. The other tests leave the connection open, to see which
 * framings end by themselves, or go on using a reader that is already complete. The reader is
 * driven in a fixed order: bytes through consume() or a direct_begin() and direct_end() pair, then
 * end_of_stream() for the close.
 */
#include "online/http_reply_reader.h"

#include <QtTest>

#include <algorithm>

namespace {

// The numeric value, 0 to 2 in this order, is what a failure message of replies() prints to tell
// which feed went wrong.
enum class Feed
{
    Whole,
    ByteByByte,
    Direct, // body bytes straight into the body where the framing allows, a few at a time
};

// Hands `raw` to a reader in the given way, then the connection's close unless `open`.
HttpReplyReader read_reply(const QByteArray& raw, Feed feed, qint64 max_body, bool open = false)
{
    HttpReplyReader reader(max_body);
    qsizetype at = 0;
    // Stops as soon as the reader is complete or failed, so bytes past that point are never handed
    // over here. later_bytes_are_ignored() calls consume() itself for that reason.
    while (at < raw.size()
           && (reader.state() == HttpReplyReader::State::Header || reader.state() == HttpReplyReader::State::Body)) {
        // Asked anew on each round, because the room depends on where the reader is in the
        // framing. Where it is 0, as in the other two feeds, the bytes go through consume(). The
        // cap of 3 splits even a short body: a room of 5 gives a first piece of 3.
        const qsizetype room = feed == Feed::Direct ? std::min<qsizetype>(reader.direct_room(), 3) : 0;
        // Limited to what is left of `raw`, so neither the copy nor the slice runs past its end:
        // with 2 bytes left and a room of 3, the size is 2.
        const qsizetype size = std::min(raw.size() - at, room > 0 ? room : feed == Feed::Whole ? raw.size() : 1);
        if (room > 0) {
            // The pointer is good for `size` bytes, which never exceeds the room just asked for;
            // direct_end() then reports the same count once the bytes are in place.
            std::copy_n(raw.constData() + at, size, reader.direct_begin(size));
            reader.direct_end(size);
        } else {
            reader.consume(QByteArrayView(raw).sliced(at, size));
        }
        at += size;
    }
    // Also called on a reader that is already complete or failed, which must not change its
    // outcome. For a body without a length or chunks, this call is what completes it.
    if (!open)
        reader.end_of_stream();
    return reader;
}

// Ends with the empty line that closes the header, so rows append chunk size lines directly.
const QByteArray CHUNKED = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

} // namespace

// Qt Test runs each private slot as a test, and a slot named with `_data` fills the table for its
// namesake, which then runs once per row.
class TestHttpReplyReader : public QObject
{
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void ends_without_the_close_data();
    void ends_without_the_close();
    void later_bytes_are_ignored();
};

void TestHttpReplyReader::replies_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("error"); // null: complete
    // Stays 0 where no valid status line arrived; a failure further on keeps the status already
    // read.
    QTest::addColumn<int>("status");
    // Empty in each row that fails, even if body bytes had arrived: a partial body is not handed
    // out.
    QTest::addColumn<QByteArray>("body");

    const QString closed("Connection closed");
    const QString bad_size("Malformed chunk size line");
    const QString unended("Malformed chunk: its data is not followed by a line end");
    // Used where the total is not announced up front. A Content-Length over the limit has a text
    // of its own that names the size.
    const QString over("Reply larger than the size limit of 100 bytes");

    // Framings that end well.
    QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << QString() << 200
                            << QByteArray("hello");
    QTest::newRow("length, bare line feeds")
        << QByteArray("HTTP/1.1 200 OK\nContent-Length: 5\n\nhello") << QString() << 200 << QByteArray("hello");
    // Repeated lengths are accepted as long as they all agree, across fields as well as inside one
    // comma-separated list.
    QTest::newRow("length repeated alike")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5, 5\r\n\r\nhello") << QString() << 200
        << QByteArray("hello");
    QTest::newRow("length zero") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << QString() << 200
                                 << QByteArray();
    QTest::newRow("until the close, HTTP/1.0")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello") << QString() << 200 << QByteArray("hello");
    QTest::newRow("status without a reason")
        << QByteArray("HTTP/1.1 404\r\nContent-Length: 2\r\n\r\nno") << QString() << 404 << QByteArray("no");
    // If the length of 7 were believed, the close would come 7 bytes early and count as a cut
    // connection.
    QTest::newRow("204 has no body, whatever it says")
        << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n") << QString() << 204 << QByteArray();
    // The 100 and 103 replies are passed over with their fields, so the status is that of the
    // third. 101 is the exception, tested further down.
    QTest::newRow("interim replies first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
        << QString() << 200 << QByteArray("ok");
    // Sizes count the data alone, without its line end: 5 for "hello" and 6 for " world" with its
    // leading space.
    QTest::newRow("chunked") << CHUNKED + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"
                             << QString() << 200 << QByteArray("hello world");
    // 000A is 10, the number of digits that follow. What comes after the semicolon is skipped, on
    // the last chunk too.
    QTest::newRow("chunked, upper-case hex, leading zeros, extensions")
        << CHUNKED + "000A ; a=b;c\r\n0123456789\r\n0;x=\"y\"\r\n\r\n"
        << QString() << 200 << QByteArray("0123456789");
    QTest::newRow("chunked with trailers") << CHUNKED + "2\r\nhi\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n"
                                           << QString() << 200 << QByteArray("hi");
    // Far fewer than 100 bytes follow the header, so a reader that went by the length would end
    // with a closed connection.
    QTest::newRow("chunked wins over a length") << QByteArray(
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n")
                                                << QString() << 200 << QByteArray("hi");
    QTest::newRow("identity named") << QByteArray(
        "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Length: 2\r\n\r\nok")
                                    << QString() << 200 << QByteArray("ok");

    // Cut short.
    QTest::newRow("nothing at all") << QByteArray() << closed << 0 << QByteArray();
    QTest::newRow("close inside the header")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Len") << closed << 200 << QByteArray();
    QTest::newRow("length longer than the body")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nhello") << closed << 200 << QByteArray();
    // The second size is hexadecimal, so 16 bytes are announced and 4 arrive.
    QTest::newRow("close inside a chunk") << CHUNKED + "5\r\nhello\r\n10\r\n wor" << closed << 200 << QByteArray();
    // A chunk boundary is not an end; that takes the chunk of size 0 and the empty line after it.
    QTest::newRow("close after a chunk") << CHUNKED + "5\r\nhello\r\n" << closed << 200 << QByteArray();
    QTest::newRow("close before the trailer ends") << CHUNKED + "5\r\nhello\r\n0\r\n" << closed << 200 << QByteArray();

    // Broken framing.
    QTest::newRow("chunk size not hex") << CHUNKED + "5\r\nhello\r\nzz\r\n world\r\n0\r\n\r\n"
                                        << bad_size << 200 << QByteArray();
    QTest::newRow("chunk size negative") << CHUNKED + "5\r\nhello\r\n-6\r\n world\r\n0\r\n\r\n"
                                         << bad_size << 200 << QByteArray();
    // Number parsers that work in base 16 often accept this prefix, so the digits need a check of
    // their own.
    QTest::newRow("chunk size with a prefix") << CHUNKED + "0x5\r\nhello\r\n0\r\n\r\n"
                                              << bad_size << 200 << QByteArray();
    // Sixteen hex digits fill 64 bits and this size has more, so it must be refused rather than
    // wrapped round.
    QTest::newRow("chunk size past 64 bits") << CHUNKED + "5\r\nhello\r\nfffffffffffffffffff\r\n world\r\n"
                                             << bad_size << 200 << QByteArray();
    QTest::newRow("chunk size empty") << CHUNKED + "\r\nhello\r\n0\r\n\r\n" << bad_size << 200 << QByteArray();
    // The value would be zero, but no line end ever comes. The line's length is bounded, so the
    // error is the bad size line and not the close that follows.
    QTest::newRow("chunk size line endless") << CHUNKED + QByteArray(5000, '0') << bad_size << 200 << QByteArray();
    // The size of 3 takes "hel", and "lo" stands where the line end must be.
    QTest::newRow("chunk longer than its size") << CHUNKED + "3\r\nhello\r\n0\r\n\r\n"
                                                << unended << 200 << QByteArray();
    QTest::newRow("chunk data without its line end") << CHUNKED + "5\r\nhelloX\r\n0\r\n\r\n"
                                                     << unended << 200 << QByteArray();
    QTest::newRow("other transfer coding")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n")
        << QString("Reply has the transfer coding \"gzip, chunked\", which was not asked for") << 200 << QByteArray();
    QTest::newRow("encoded body") << QByteArray(
        "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\nok")
                                  << QString("Reply is encoded as \"gzip\", which was not asked for") << 200
                                  << QByteArray();
    QTest::newRow("lengths that disagree")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello")
        << QString("Malformed Content-Length") << 200 << QByteArray();
    QTest::newRow("length not a number") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello")
                                         << QString("Malformed Content-Length") << 200 << QByteArray();
    // Twenty nines are about 10 to the power of 20, while a signed 64-bit number ends near 9.2
    // times 10 to the power of 18.
    QTest::newRow("length past 64 bits") << QByteArray(
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n")
                                         << QString("Malformed Content-Length") << 200 << QByteArray();
    QTest::newRow("no status line") << QByteArray("hello\r\n\r\n") << QString("Malformed status line") << 0
                                    << QByteArray();
    QTest::newRow("another protocol") << QByteArray("HTTP/2 200\r\n\r\n") << QString("Malformed status line") << 0
                                      << QByteArray();
    QTest::newRow("status out of range") << QByteArray("HTTP/1.1 999 What\r\n\r\n") << QString("Malformed status line")
                                         << 0 << QByteArray();
    QTest::newRow("field without a colon") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length 5\r\n\r\nhello")
                                           << QString("Malformed reply header line") << 200 << QByteArray();
    // A line that starts with a space would continue the field before it in the old folded form;
    // it is refused, not joined.
    QTest::newRow("folded field") << QByteArray("HTTP/1.1 200 OK\r\nX-A: b\r\n c\r\nContent-Length: 0\r\n\r\n")
                                  << QString("Malformed reply header line") << 200 << QByteArray();
    QTest::newRow("space before the colon") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\nhello")
                                            << QString("Malformed reply header line") << 200 << QByteArray();
    QTest::newRow("switching protocols") << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n")
                                         << QString("Reply switches protocols, which was not asked for") << 101
                                         << QByteArray();

    // Limits.
    const QByteArray big_header = "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(HttpReplyReader::MAX_HEADER_BYTES, 'a');
    QTest::newRow("header block over 64 KiB")
        << big_header + "\r\nContent-Length: 0\r\n\r\n"
        << QString("Reply header block larger than 64 KiB") << 200 << QByteArray();
    // 1000 fields of 8 bytes make 8000 bytes: the size of the block is limited, and this many
    // fields alone is no error.
    QTest::newRow("header under 64 KiB in many fields")
        << QByteArray("HTTP/1.1 200 OK\r\n") + QByteArray("X-A: b\r\n").repeated(1000) + "Content-Length: 2\r\n\r\nok"
        << QString() << 200 << QByteArray("ok");
    QTest::newRow("trailers over 64 KiB") << CHUNKED + "2\r\nhi\r\n0\r\nX-Big: " + QByteArray(70000, 'a') + "\r\n\r\n"
                                          << QString("Reply trailer larger than 64 KiB") << 200 << QByteArray();
    QTest::newRow("body at the limit") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")
                                              + QByteArray(100, 'x')
                                       << QString() << 200 << QByteArray(100, 'x');
    // Refused on the header alone: no body byte follows, yet the error is the size and not the
    // close.
    QTest::newRow("length over the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n")
        << QString("Reply of 101 bytes larger than the size limit of 100 bytes") << 200 << QByteArray();
    // Hexadecimal 32 and 33 are 50 and 51, together 101. The second size line is enough to fail,
    // before any of its data.
    QTest::newRow("chunks over the limit") << CHUNKED + "32\r\n" + QByteArray(50, 'x') + "\r\n33\r\n"
                                           << over << 200 << QByteArray();
    QTest::newRow("until the close, over the limit")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\n") + QByteArray(101, 'x') << over << 200 << QByteArray();
}

// Each reply is read whole, a byte at a time and through the direct path: the framing decides
// the outcome, never how the connection cut the bytes up.
void TestHttpReplyReader::replies()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    for (const Feed feed : {Feed::Whole, Feed::ByteByByte, Feed::Direct}) {
        const HttpReplyReader reader = read_reply(raw, feed, 100);
        const QByteArray how = QByteArray::number(static_cast<int>(feed));
        // Comparing a null QString with an empty one gives true, so the state check below is what
        // tells success from failure.
        QVERIFY2(reader.error() == error, qPrintable(how + ": " + reader.error().toUtf8()));
        QCOMPARE(reader.state(), error.isNull() ? HttpReplyReader::State::Complete : HttpReplyReader::State::Failed);
        QCOMPARE(reader.status(), status);
        QCOMPARE(reader.body(), body);
    }
}

void TestHttpReplyReader::ends_without_the_close_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("complete");

    QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok") << true;
    QTest::newRow("chunked") << CHUNKED + "2\r\nok\r\n0\r\n\r\n" << true;
    // Has neither a length nor chunks, but a 304 carries no body, so the empty line ends it.
    QTest::newRow("304") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n") << true;
    // Only the close can end these.
    QTest::newRow("until the close") << QByteArray("HTTP/1.1 200 OK\r\n\r\nok") << false;
    QTest::newRow("chunked without the empty line") << CHUNKED + "2\r\nok\r\n0\r\n" << false;
}

// A reply whose framing has ended is complete before the server closes the connection.
void TestHttpReplyReader::ends_without_the_close()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, complete);

    // Left open, so end_of_stream() is not called and the framing alone must bring the reader to
    // its final state.
    const HttpReplyReader reader = read_reply(raw, Feed::ByteByByte, 100, true);
    QCOMPARE(reader.state(), complete ? HttpReplyReader::State::Complete : HttpReplyReader::State::Body);
    QVERIFY(reader.error().isNull());
}

void TestHttpReplyReader::later_bytes_are_ignored()
{
    HttpReplyReader reader(100);
    // One call carries a full reply and the start of another; the length of 2 ends the body after
    // "ok", and the second status must not replace the first.
    reader.consume("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nLocation: /next\r\n\r\nokHTTP/1.1 500 Oops\r\n\r\n");
    reader.end_of_stream();
    reader.fail("too late");

    QCOMPARE(reader.state(), HttpReplyReader::State::Complete);
    QCOMPARE(reader.status(), 200);
    QCOMPARE(reader.body(), QByteArray("ok"));
    // Names are looked up without regard to case, and a field that was not sent gives null, not
    // just an empty value.
    QCOMPARE(reader.header("location"), QByteArray("/next"));
    QVERIFY(reader.header("X-None").isNull());
    QCOMPARE(reader.direct_room(), 0);
}

QTEST_GUILESS_MAIN(TestHttpReplyReader)
#include "tst_http_reply_reader.moc"
