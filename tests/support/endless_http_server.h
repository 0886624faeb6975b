#pragma once

#include <QUrl>

#include <atomic>
#include <memory>

class QObject;
class QThread;

// An HTTP server on 127.0.0.1 that answers every request with status 200 and a chunked body
// that never ends, for as long as the client reads. Runs on a thread of its own.
class EndlessHttpServer
{
public:
    EndlessHttpServer();
    ~EndlessHttpServer();
    EndlessHttpServer(const EndlessHttpServer&) = delete;
    EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

    quint16 port() const; // 0 when listening failed
    QUrl url(const QString& path) const;
    int connections() const;
    long long bytes_sent() const;

private:
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> anchor_; // lives on thread_; owns the listening socket
    quint16 port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<long long> bytes_sent_{0};
};
