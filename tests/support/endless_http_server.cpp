/*
 * Answers local HTTP connections with a chunked JSON body that never ends. The server and its
 * sockets live on a worker thread under anchor_, so data keeps flowing while the caller's thread
 * is busy. The constructor and destructor cross over to that thread with blocking calls.
 */
#include "support/endless_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// One HTTP chunk: size in hex, data, line ends. 65536 spaces give "10000" as the size and 65545
// bytes in all; spaces after the open bracket leave the JSON unfinished but not invalid.
const QByteArray CHUNK = [] {
    const QByteArray data(64 * 1024, ' ');
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}();

} // namespace

EndlessHttpServer::EndlessHttpServer()
    : thread_(std::make_unique<QThread>())
    , anchor_(std::make_unique<QObject>())
{
    anchor_->moveToThread(thread_.get());
    thread_->start();
    // Blocks until listening has been tried, so port_ is settled before the constructor returns;
    // port 0 below lets the system choose a free one.
    QMetaObject::invokeMethod(
        anchor_.get(),
        [this] {
            auto* server = new QTcpServer(anchor_.get());
            QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
                while (QTcpSocket* socket = server->nextPendingConnection()) {
                    ++connections_;
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                    // Answer once the request head is in, then refill whenever the client drained.
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                        socket->readAll();
                        if (socket->property("answering").toBool())
                            return;
                        // Set once per connection, so a request arriving in pieces starts only one
                        // response.
                        socket->setProperty("answering", true);
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Transfer-Encoding: chunked\r\n\r\n{\"announcements\": [");
                        socket->write(CHUNK);
                    });
                    // Tops up when less than one chunk is pending, which keeps the buffer below
                    // two chunks however slowly the client reads.
                    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64 written) {
                        bytes_sent_ += written;
                        if (socket->bytesToWrite() < CHUNK.size())
                            socket->write(CHUNK);
                    });
                }
            });
            if (server->listen(QHostAddress::LocalHost, 0))
                port_ = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

EndlessHttpServer::~EndlessHttpServer()
{
    // The sockets must die on the thread they live on.
    QMetaObject::invokeMethod(anchor_.get(), [this] { qDeleteAll(anchor_->children()); }, Qt::BlockingQueuedConnection);
    // The thread must have finished before its QThread is destroyed.
    thread_->quit();
    thread_->wait();
}

quint16 EndlessHttpServer::port() const
{
    return port_;
}

QUrl EndlessHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

int EndlessHttpServer::connections() const
{
    return connections_;
}

long long EndlessHttpServer::bytes_sent() const
{
    return bytes_sent_;
}
