/*
 * Serves scripted replies over real sockets from a worker thread. The constructor and destructor
 * do their socket work on that thread through blocking calls on anchor_; in between, signals drive
 * each connection there. Bytes gather in a Connection until a whole request is in, which is then
 * logged, matched to a reply by its path and answered. The replies, the request log and the TLS
 * counter are shared with the test's thread, so they are touched only under mutex_. port_ and tls_
 * are settled before the constructor returns and need no lock.
 */
#include "support/loopback_http_server.h"

#include <QFile>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

QByteArray reason_phrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Also reached by the 401 that answer() composes; HTTP clients go by the number, not the
    // phrase.
    default: return "Status";
    }
}

// "/feed?page=2" gives "/feed"; without a '?' the index is -1 and the whole target is kept.
QString path_of(const QByteArray& target)
{
    const qsizetype query = target.indexOf('?');
    return QString::fromLatin1(query < 0 ? target : target.left(query));
}

} // namespace

// What one socket has delivered so far. TCP may split a request anywhere, so the pieces collect in
// buffer; done marks that the connection has had its one request and that later bytes are to be
// dropped.
struct LoopbackHttpServer::Connection
{
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool done = false;
};

// Blocks until the worker thread has tried to listen, so port() and url() can be used as soon as
// the object exists. anchor_ has to move first: the lambda runs on whichever thread anchor_ lives
// on, and the server must be created there for its events to be handled there.
LoopbackHttpServer::LoopbackHttpServer(Transport transport)
    : thread_(std::make_unique<QThread>())
    , anchor_(std::make_unique<QObject>())
    , tls_(transport == Transport::Tls)
{
    anchor_->moveToThread(thread_.get());
    thread_->start();
    QMetaObject::invokeMethod(
        anchor_.get(),
        [this] {
            if (tls_) {
                auto* tls_server = new QSslServer(anchor_.get());
                QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
                configuration.setLocalCertificate(loopback_certificate());
                QFile key(QStringLiteral(VELTRINO_TEST_DATA "/tls/loopback_key.pem"));
                key.open(QIODevice::ReadOnly);
                configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
                // The server asks clients for no certificate of their own.
                configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
                tls_server->setSslConfiguration(configuration);
                server_ = tls_server;
            } else {
                server_ = new QTcpServer(anchor_.get());
            }
            // Emitted once a connection may be taken: for TLS, after its handshake.
            QObject::connect(
                server_, &QTcpServer::pendingConnectionAvailable, server_, [this] { on_new_connection(); });
            // Port 0 lets the system pick a free port, so servers in parallel tests do not
            // collide; on failure port_ keeps its 0.
            if (server_->listen(QHostAddress::LocalHost, 0))
                port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The server and its sockets must die on the thread they live on.
    QMetaObject::invokeMethod(
        anchor_.get(),
        [this] {
            delete server_;
            server_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    // The thread has to finish before the members are destroyed, because a QThread must not be
    // destroyed while it runs.
    thread_->quit();
    thread_->wait();
}

quint16 LoopbackHttpServer::port() const
{
    return port_;
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    // The path follows the port directly, so it has to begin with a slash.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port_).arg(path));
}

QSslCertificate LoopbackHttpServer::loopback_certificate()
{
    QFile file(QStringLiteral(VELTRINO_TEST_DATA "/tls/loopback_cert.pem"));
    file.open(QIODevice::ReadOnly);
    return QSslCertificate(file.readAll());
}

void LoopbackHttpServer::set_reply(const QString& path, const Reply& reply)
{
    // Replaces any earlier script for the path. A request already being answered works on its own
    // copy and is not affected.
    QMutexLocker lock(&mutex_);
    replies_[path] = reply;
}

void LoopbackHttpServer::set_reply(const QString& path, int status, const QByteArray& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    set_reply(path, reply);
}

void LoopbackHttpServer::set_redirect(const QString& path, const QByteArray& location, int status)
{
    Reply reply;
    reply.status = status;
    reply.headers.append({"Location", location});
    set_reply(path, reply);
}

void LoopbackHttpServer::set_hang(const QString& path)
{
    Reply reply;
    // The status stays at its default and is not sent, as answer() returns before it writes
    // anything.
    reply.hang = true;
    set_reply(path, reply);
}

int LoopbackHttpServer::request_count(const QString& path) const
{
    QMutexLocker lock(&mutex_);
    // A path that was not requested yields an empty list and so 0. Requests count once complete,
    // whether or not they get an answer.
    return static_cast<int>(received_.value(path).size());
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests(const QString& path) const
{
    QMutexLocker lock(&mutex_);
    // Returns a copy, which stays valid while the worker thread goes on logging.
    return received_.value(path);
}

QList<QString> LoopbackHttpServer::request_order() const
{
    QMutexLocker lock(&mutex_);
    return order_;
}

int LoopbackHttpServer::tls_attempts() const
{
    QMutexLocker lock(&mutex_);
    return tls_attempts_;
}

void LoopbackHttpServer::on_new_connection()
{
    // Drains the queue, so the code does not depend on one signal for each connection.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // The lambda owns the connection state, so it goes when the socket does.
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        QObject::connect(
            socket, &QTcpSocket::readyRead, socket, [this, connection] { on_ready_read(connection.get()); });
        // Deletion is deferred because the socket is still emitting this signal.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A TLS connection is handed over after its handshake, which the request may have
        // followed at once.
        if (socket->bytesAvailable() > 0)
            on_ready_read(connection.get());
    }
}

// Runs at each arrival and returns with the buffer kept until the head and the announced body are
// complete. Nothing parsed is stored in between, so the head is parsed afresh each time.
void LoopbackHttpServer::on_ready_read(Connection* connection)
{
    QTcpSocket* socket = connection->socket;
    if (connection->done) {
        socket->readAll();
        return;
    }
    connection->buffer += socket->readAll();
    // 0x16 is the record type of a TLS handshake, and no HTTP method begins with it. On a TLS
    // server the bytes here are already decrypted, so this catches https sent to a plain port.
    if (connection->buffer.startsWith('\x16')) {
        connection->done = true;
        {
            QMutexLocker lock(&mutex_);
            ++tls_attempts_;
        }
        socket->abort();
        // abort() may already have scheduled this through the disconnected signal; a second
        // deleteLater() does no harm.
        socket->deleteLater();
        return;
    }
    const qsizetype head_end = connection->buffer.indexOf("\r\n\r\n");
    if (head_end < 0)
        return;

    Request request;
    const QList<QByteArray> lines = connection->buffer.left(head_end).split('\n');
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    request.method = request_line.value(0);
    request.target = request_line.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only the first colon splits, so "Host: localhost:80" keeps "localhost:80" as its value.
        // Lines without a name are skipped, and of a repeated field the last one stays.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype body_length = request.headers.value("content-length", "0").toLongLong();
    // With the head ending at 40 and a Content-Length of 5, the request is complete at 40 + 4 + 5
    // = 49 bytes, the 4 being the blank line's "\r\n\r\n". Without the field the body counts as
    // empty.
    if (connection->buffer.size() < head_end + 4 + body_length)
        return;
    request.body = connection->buffer.mid(head_end + 4, body_length);
    connection->done = true;
    answer(connection, request, path_of(request.target));
}

// Logs the request, then picks one way to reply. The order decides when a Reply sets several
// fields: a failed authorization comes first, then hang, then raw, then the composed reply, in
// which endless wins over trickle_ms.
void LoopbackHttpServer::answer(Connection* connection, const Request& request, const QString& path)
{
    Reply reply;
    {
        // The lock covers only the log and the lookup; the reply is copied out so that the socket
        // is written without it.
        QMutexLocker lock(&mutex_);
        received_[path].append(request);
        order_.append(path);
        if (const auto it = replies_.constFind(path); it != replies_.constEnd()) {
            reply = *it;
        } else {
            reply.status = 404;
            reply.body = "not found";
        }
    }
    if (!reply.authorization.isEmpty() && request.headers.value("authorization") != reply.authorization) {
        // Starting from a fresh Reply drops the scripted hang, raw and trickle settings, so the
        // challenge goes out at once and whole.
        reply = Reply{};
        reply.status = 401;
        reply.headers = {{"WWW-Authenticate", "Basic realm=\"feed\""}};
        reply.body = "who are you";
    }
    if (reply.hang)
        return;
    QTcpSocket* socket = connection->socket;
    if (!reply.raw.isEmpty()) {
        if (reply.trickle_ms > 0) {
            send_trickle(socket, reply.raw, reply.trickle_ms);
        } else {
            socket->write(reply.raw);
            // Closes only after the pending bytes have been written.
            socket->disconnectFromHost();
        }
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason_phrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.endless) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        // A 10-byte body announced as 100 leaves the client 90 bytes short when the connection
        // closes. Any negative value means the real size.
        const qint64 length = reply.announced_length >= 0 ? reply.announced_length : reply.body.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.endless) {
        send_endless(socket, reply.body);
    } else if (reply.trickle_ms > 0) {
        send_trickle(socket, reply.body, reply.trickle_ms);
    } else {
        socket->write(reply.body);
        socket->disconnectFromHost();
    }
}

void LoopbackHttpServer::send_endless(QTcpSocket* socket, const QByteArray& piece)
{
    // The size line is hexadecimal: a piece of 26 bytes goes out after "1a". The piece must not be
    // empty, since a chunk of size 0 marks the end of a chunked body.
    const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    // Topped up as the client reads, so the server's own memory stays small.
    const auto top_up = [socket, chunk] {
        // With chunks of 1000 bytes it writes until at least 4000 are waiting, and bytesWritten
        // calls it again as they drain. The state check also ends the loop once the client has
        // gone, when writes would no longer raise bytesToWrite().
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
            socket->write(chunk);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, top_up);
    top_up();
}

void LoopbackHttpServer::send_trickle(QTcpSocket* socket, const QByteArray& body, int interval_ms)
{
    // As a child of the socket the timer dies with it, so a client that leaves early ends the
    // trickle.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
        // The connection closes one tick after the last byte: a body of 3 bytes closes at the
        // fourth tick, an empty one at the first.
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(interval_ms);
}
