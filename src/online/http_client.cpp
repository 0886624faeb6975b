/*
 * Sends an HTTP/1.1 request over a plain or TLS socket and blocks the calling thread until a
 * reply, an error, a time limit or a cancel ends it. send_http_request checks the request and then
 * loops: each pass runs one Exchange on a fresh connection, and its reply is either final or leads
 * to another pass, with credentials or to a redirect's target. Within an Exchange, socket signals
 * and a poll timer run in a local event loop and feed an HttpReplyReader, which holds the reply or
 * its failure. Deadline and cancel flag span all passes, while the idle timeout starts afresh with
 * each connection.
 */
#include "online/http_client.h"

#include "online/http_reply_reader.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// During an exchange the cancel flag and the time limits are looked at only on this tick, so they
// take effect up to about this much late.
constexpr int POLL_MS = 50;
constexpr long long MAX_TIMER_MS = 24LL * 3600 * 1000;
// Header blocks and chunk lines are read through a small buffer; body bytes go straight into
// the body.
constexpr qsizetype FRAMING_READ_BYTES = 16 * 1024;

bool is_web_scheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A zero or negative duration becomes 1 ms and one above a day becomes a day, so 0 does not mean
// "no limit".
long long clamped_ms(std::chrono::milliseconds duration)
{
    // Zero would end every wait at once.
    return std::clamp<long long>(duration.count(), 1, MAX_TIMER_MS);
}

// 5000 reads "5 s", 1500 reads "1500 ms".
QString duration_text(long long ms)
{
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// A line break inside a name or value would end the header line early and turn the rest into a
// header of its own.
bool is_header_text(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// The Host field and the request line's target: the host as sent in DNS (IDN in ACE form),
// IPv6 literals in brackets, the port only when it is not the scheme's own.
QByteArray host_field(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // "::1" with port 8080 becomes "[::1]:8080"; without the brackets the port could not be told
    // from the address.
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    const int scheme_port = url.scheme() == QLatin1String("https") ? 443 : 80;
    // port() is -1 when the URL names none. For https, 443 is left out but 80 is written.
    if (port >= 0 && port != scheme_port)
        host += ':' + QByteArray::number(port);
    return host;
}

QByteArray request_target(const QUrl& url)
{
    // Removing the authority also keeps a user name and password out of the request line.
    const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    return target.isEmpty() ? QByteArray("/") : target;
}

// What the next exchange sends. It starts as a copy of the caller's request and is changed from
// pass to pass, while the request itself stays as given.
struct Message
{
    QUrl url;
    QByteArray method;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

QByteArray request_bytes(const Message& message)
{
    QByteArray bytes
        = message.method + ' ' + request_target(message.url) + " HTTP/1.1\r\nHost: " + host_field(message.url) + "\r\n";
    bool user_agent = false;
    for (const auto& [name, value] : message.headers) {
        // Header names ignore case, so a caller's "user-agent" also keeps the default from being
        // added.
        user_agent = user_agent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        bytes += name + ": " + value + "\r\n";
    }
    // What Qt's own client sent; some servers refuse a request without one.
    if (!user_agent)
        bytes += "User-Agent: Mozilla/5.0\r\n";
    // One request a connection: nothing is left over from an earlier reply, however it ended.
    bytes += "Accept-Encoding: identity\r\nConnection: close\r\n";
    // Sent for an empty body too, as 0, so the server knows that nothing follows.
    if (message.method == "POST")
        bytes += "Content-Length: " + QByteArray::number(message.body.size()) + "\r\n";
    return bytes + "\r\n" + message.body;
}

// What holds for every exchange of one request, redirects and the answer to a challenge included.
struct RequestLimits
{
    const HttpRequest& request;
    // May be null; the request then cannot be cancelled.
    const std::atomic<bool>* cancel;
    // Set once before the first exchange, so redirects use up the same time instead of each
    // starting anew.
    QDeadlineTimer deadline;
};

// One request on a connection of its own, and its reply, read up to its header only when
// `header_is_enough` says so.
class Exchange
{
public:
    using HeaderCheck = std::function<bool(const HttpReplyReader&)>;

    // The request bytes are built in full here, so later changes to the message do not reach this
    // exchange. Limits and reader are held by reference and must outlive it.
    Exchange(const RequestLimits& limits, const Message& message, HttpReplyReader& reader, HeaderCheck header_is_enough)
        : limits_(limits)
        , url_(message.url)
        , bytes_(request_bytes(message))
        , timeout_ms_(clamped_ms(limits.request.timeout))
        , reader_(reader)
        , header_is_enough_(std::move(header_is_enough))
    {
    }

    // Connects, waits in loop_ until end() is called and leaves the outcome in reader_. Meant for
    // one call per object, since written_ and ended_ are not reset.
    void run()
    {
        const bool tls = url_.scheme() == QLatin1String("https");
        socket_ = tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        QObject::connect(socket_.get(), &QAbstractSocket::bytesWritten, &loop_, [this](qint64 count) {
            // Sending counts as progress, so a large body on a slow line does not time out while
            // bytes still leave.
            written_ += count;
            idle_ = QDeadlineTimer(timeout_ms_);
        });
        QObject::connect(socket_.get(), &QIODevice::readyRead, &loop_, [this] { on_ready_read(); });
        QObject::connect(socket_.get(), &QAbstractSocket::disconnected, &loop_, [this] { on_closed(); });
        QObject::connect(
            socket_.get(), &QAbstractSocket::errorOccurred, &loop_, [this](QAbstractSocket::SocketError e) {
                // After "Connection: close" the server's closing is an ordinary end of a reply,
                // though Qt reports it as an error, so the reader is told of the end of the stream
                // instead of a failure.
                if (e == QAbstractSocket::RemoteHostClosedError) {
                    on_closed();
                    return;
                }
                // Refused connections, failed name lookups and rejected certificates arrive here;
                // sslErrors is not handled, so a bad certificate ends the handshake.
                reader_.fail(socket_->errorString());
                end();
            });
        QTimer poll;
        poll.setInterval(POLL_MS);
        QObject::connect(&poll, &QTimer::timeout, &loop_, [this] { check_time(); });
        poll.start();

        const QString host = url_.host(QUrl::FullyEncoded);
        const quint16 port = static_cast<quint16>(url_.port(tls ? 443 : 80));
        // Runs once the connection stands, with https only after the handshake. Restarting the
        // wait gives the request a full timeout, whatever connecting took.
        const auto send = [this] {
            idle_ = QDeadlineTimer(timeout_ms_);
            socket_->write(bytes_);
        };
        if (tls) {
            auto* tls_socket = static_cast<QSslSocket*>(socket_.get());
            QObject::connect(tls_socket, &QSslSocket::encrypted, &loop_, send);
            tls_socket->connectToHostEncrypted(host, port);
        } else {
            QObject::connect(socket_.get(), &QAbstractSocket::connected, &loop_, send);
            socket_->connectToHost(host, port);
        }
        // An error may be reported from within the connect call. A quit() before exec() is lost,
        // so without this flag the loop would run on until a time limit.
        if (!ended_)
            loop_.exec();
        // Drops what is unread when the header was enough. abort() can emit disconnected, so
        // on_closed may run once more after the loop has ended.
        socket_->abort();
    }

private:
    bool reading() const
    {
        return reader_.state() == HttpReplyReader::State::Header || reader_.state() == HttpReplyReader::State::Body;
    }
    // Asked only after the header block is complete, so the check sees the final status and
    // fields.
    bool enough() const
    {
        return reader_.state() == HttpReplyReader::State::Body && header_is_enough_(reader_);
    }
    void end()
    {
        ended_ = true;
        loop_.quit();
    }

    void read_available()
    {
        const qsizetype old_size = reader_.body().size();
        // The state is tested again each round, because the bytes just read may have completed the
        // header or the reply.
        while (reading() && !enough()) {
            const qint64 available = socket_->bytesAvailable();
            if (available <= 0)
                break;
            qint64 got = 0;
            if (const qsizetype room = reader_.direct_room(); room > 0) {
                const qsizetype size = static_cast<qsizetype>(std::min<qint64>(room, available));
                got = socket_->read(reader_.direct_begin(size), size);
                // A failed read gives -1; it is passed on as 0, so that each direct_begin still
                // gets its direct_end.
                reader_.direct_end(static_cast<qsizetype>(std::max<qint64>(got, 0)));
            } else {
                std::array<char, FRAMING_READ_BYTES> buffer;
                got = socket_->read(buffer.data(), std::min<qint64>(available, FRAMING_READ_BYTES));
                if (got > 0)
                    reader_.consume(QByteArrayView(buffer.data(), static_cast<qsizetype>(got)));
            }
            if (got <= 0)
                break;
        }
        const bool grew = reader_.state() != HttpReplyReader::State::Failed && reader_.body().size() > old_size;
        // One call for a batch of reads, with the whole body so far rather than just the new
        // bytes.
        if (grew && !enough() && limits_.request.body_progress)
            limits_.request.body_progress(QByteArrayView(reader_.body()));
    }

    void on_ready_read()
    {
        read_available();
        // The header block has to be whole within one wait, however it trickles in.
        if (reader_.state() != HttpReplyReader::State::Header)
            idle_ = QDeadlineTimer(timeout_ms_);
        if (!reading() || enough())
            end();
    }

    void on_closed()
    {
        // The last bytes and the close can arrive together, so the buffered data has to be read
        // before the reader hears that the stream has ended.
        read_available();
        if (!enough())
            reader_.end_of_stream();
        end();
    }

    // The order picks the message when several limits have passed: cancel, then deadline, then the
    // idle wait. Every branch that reaches end() has failed the reader first.
    void check_time()
    {
        if (limits_.cancel && limits_.cancel->load())
            reader_.fail(QStringLiteral("Request cancelled"));
        else if (limits_.deadline.hasExpired())
            reader_.fail(QStringLiteral("Download not finished within the time limit of %1")
                             .arg(duration_text(clamped_ms(limits_.request.deadline))));
        else if (!idle_.hasExpired())
            return;
        else if (written_ < bytes_.size())
            reader_.fail(QStringLiteral("Timed out: request not sent within %1").arg(duration_text(timeout_ms_)));
        else if (reader_.state() == HttpReplyReader::State::Header)
            // A silent server, or a header block that comes too slowly.
            reader_.fail(QStringLiteral("No complete reply header within %1").arg(duration_text(timeout_ms_)));
        else
            reader_.fail(QStringLiteral("Timed out: no data for %1").arg(duration_text(timeout_ms_)));
        end();
    }

    const RequestLimits& limits_;
    const QUrl url_;
    const QByteArray bytes_;
    const long long timeout_ms_;
    HttpReplyReader& reader_;
    const HeaderCheck header_is_enough_;
    // Declared before loop_, so the loop is destroyed first and takes the signal connections with
    // it; the socket's own destruction then calls no handler on a half-destroyed exchange.
    std::unique_ptr<QTcpSocket> socket_;
    QEventLoop loop_;
    // Needs timeout_ms_ declared before it. This first wait covers connecting and, with https, the
    // handshake.
    QDeadlineTimer idle_{timeout_ms_};
    qint64 written_ = 0;
    bool ended_ = false;
};

bool asks_for_basic(const HttpReplyReader& reader)
{
    return reader.status() == 401 && reader.header("WWW-Authenticate").toLower().contains("basic");
}

} // namespace

// Gives the reason an address cannot be requested, or an empty text when it can. "example.com/a"
// is valid but relative, so it is reported as having no scheme, not an unsupported one.
QString check_web_url(const QUrl& url)
{
    if (url.isEmpty())
        return QStringLiteral("Empty URL");
    if (!url.isValid())
        return QStringLiteral("Malformed URL: %1").arg(url.errorString());
    if (url.isRelative())
        return QStringLiteral("URL has no scheme");
    if (!is_web_scheme(url.scheme()))
        return QStringLiteral("Unsupported URL scheme \"%1\"").arg(url.scheme());
    if (url.host().isEmpty())
        return QStringLiteral("URL has no host");
    return {};
}

// Judges one step at a time: http to https passes, but a later step back to http is refused.
QString check_redirect(const QUrl& from, const QUrl& to)
{
    if (!to.isValid() || to.isRelative())
        return QStringLiteral("Redirect to a malformed address");
    if (!is_web_scheme(to.scheme()))
        return QStringLiteral("Redirected to unsupported URL scheme \"%1\"").arg(to.scheme());
    if (from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"))
        return QStringLiteral("Redirect from https to http refused");
    const QString refused = check_web_url(to);
    return refused.isEmpty() ? QString() : QStringLiteral("Redirect refused: %1").arg(refused);
}

// A final reply of any status, 404 included, comes back with an empty error. The thread needs no
// running event loop, but its other Qt events are handled during the wait.
HttpResult send_http_request(const HttpRequest& request, const std::atomic<bool>* cancel)
{
    HttpResult result;
    result.error = check_web_url(request.url);
    if (!result.error.isEmpty())
        return result;
    if (request.method != "GET" && request.method != "POST") {
        result.error = QStringLiteral("Unsupported method %1").arg(QString::fromLatin1(request.method));
        return result;
    }
    for (const auto& [name, value] : request.headers) {
        if (name.isEmpty() || !is_header_text(name) || name.contains(':') || !is_header_text(value)) {
            result.error = QStringLiteral("Malformed request header");
            return result;
        }
    }

    const RequestLimits limits{request, cancel, QDeadlineTimer(clamped_ms(request.deadline))};
    Message message{request.url, request.method, request.headers, request.body};
    bool authorized = false;
    for (int redirects = 0;;) {
        if (cancel && cancel->load()) {
            result.error = QStringLiteral("Request cancelled");
            return result;
        }
        // Credentials in the address are sent only after a 401 asks for them. Once they were sent,
        // a second 401 is the final reply, which keeps the loop from repeating.
        const bool has_credentials = !authorized && !message.url.userName().isEmpty();
        HttpReplyReader reader(request.max_body_bytes);
        Exchange(limits, message, reader, [has_credentials](const HttpReplyReader& header) {
            return (is_redirect(header.status()) && !header.header("Location").isEmpty())
                   || (has_credentials && asks_for_basic(header));
        }).run();
        if (reader.state() == HttpReplyReader::State::Failed) {
            result.error = reader.error();
            return result;
        }
        if (has_credentials && asks_for_basic(reader)) {
            // Percent-encoding is undone first, so "p%40ss" in the address is sent as "p@ss".
            const QByteArray pair = message.url.userName(QUrl::FullyDecoded).toUtf8() + ':'
                                    + message.url.password(QUrl::FullyDecoded).toUtf8();
            message.headers.append({"Authorization", "Basic " + pair.toBase64()});
            authorized = true;
            continue;
        }
        const QByteArray location = reader.header("Location");
        // A redirect status without a Location is handed to the caller like any other reply.
        if (!is_redirect(reader.status()) || location.isEmpty()) {
            result.status = reader.status();
            result.body = reader.take_body();
            return result;
        }
        // Tested before the count rises, so exactly HTTP_MAX_REDIRECTS are followed and the next
        // one fails.
        if (redirects == HTTP_MAX_REDIRECTS) {
            result.error = QStringLiteral("Too many redirects");
            return result;
        }
        ++redirects;
        // A relative Location is allowed: "../b" seen from "/x/y/a" leads to "/x/b".
        const QUrl next = message.url.resolved(QUrl::fromEncoded(location));
        result.error = check_redirect(message.url, next);
        if (!result.error.isEmpty())
            return result;
        // As browsers do: a 303, and a 301 or 302 after a POST, is followed with a GET.
        if (reader.status() == 303 || (message.method == "POST" && reader.status() <= 302)) {
            // 307 and 308 do not come here and repeat the same method and body.
            message.method = "GET";
            message.body.clear();
        }
        message.url = next;
        // Credentials are sent to the address that carries them, never on to another.
        message.headers.removeIf([](const auto& field) { return field.first == "Authorization"; });
        // A next address that carries credentials, as a relative redirect's does, may answer a
        // challenge of its own.
        authorized = false;
    }
}
