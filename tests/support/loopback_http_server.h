#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <memory>

class QObject;
class QThread;
class QTcpServer;
class QTcpSocket;

// A scripted HTTP/1.1 server on 127.0.0.1 with an ephemeral port. It runs on a thread of its
// own, so a test may block its own thread in a request. Every method is thread-safe.
class LoopbackHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool hang = false; // accept, read the request, never answer
        // Chunked, `body` sent again and again for as long as the client reads.
        bool endless = false;
        // One byte of `body` every so many milliseconds instead of all at once.
        int trickle_ms = 0;
        // Content-Length sent in place of the body's size; the connection closes after the body.
        qint64 announced_length = -1;
        // Sent as it stands in place of a composed reply, status line and headers included (and
        // trickled when trickle_ms is set); the connection closes after it. For replies that
        // break the protocol.
        QByteArray raw;
        // When set, a request without exactly this Authorization field is answered 401 with a
        // Basic challenge.
        QByteArray authorization;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // path with query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    enum class Transport
    {
        Plain,
        // TLS with the certificate in tests/data/tls, made out to 127.0.0.1 and veltrino.test and
        // signed by itself; `loopback_certificate` gives it to trust.
        Tls,
    };

    explicit LoopbackHttpServer(Transport transport = Transport::Plain);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const; // 0 when listening failed
    QUrl url(const QString& path) const; // http or https, to 127.0.0.1
    static QSslCertificate loopback_certificate();

    // Paths are matched without their query; an unscripted path gets 404.
    void set_reply(const QString& path, const Reply& reply);
    void set_reply(const QString& path, int status, const QByteArray& body);
    void set_redirect(const QString& path, const QByteArray& location, int status = 302);
    void set_hang(const QString& path);

    int request_count(const QString& path) const;
    QList<Request> requests(const QString& path) const;
    QList<QString> request_order() const; // paths in arrival order
    // Connections whose first byte opened a TLS handshake: a client that spoke https to us.
    int tls_attempts() const;

private:
    struct Connection;
    void on_new_connection();
    void on_ready_read(Connection* connection);
    void answer(Connection* connection, const Request& request, const QString& path);
    static void send_endless(QTcpSocket* socket, const QByteArray& piece);
    static void send_trickle(QTcpSocket* socket, const QByteArray& body, int interval_ms);

    mutable QMutex mutex_;
    QMap<QString, Reply> replies_;
    QMap<QString, QList<Request>> received_;
    QList<QString> order_;
    int tls_attempts_ = 0;

    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> anchor_; // lives on thread_; network objects are made and freed through it
    QTcpServer* server_ = nullptr; // lives on thread_
    quint16 port_ = 0;
    bool tls_ = false;
};
