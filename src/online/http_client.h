#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>

class QNetworkAccessManager;

inline constexpr std::chrono::milliseconds HTTP_DEFAULT_TIMEOUT{10000};
inline constexpr int HTTP_MAX_REDIRECTS = 30;

// One complete request, built by the caller before it starts its thread.
struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET"; // "GET" or "POST"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // sent only with POST
    // For connecting and for each wait for data, not for the whole transfer.
    std::chrono::milliseconds timeout = HTTP_DEFAULT_TIMEOUT;
    // A longer body fails the request as soon as it is passed, so an endless reply ends too;
    // negative means no limit.
    qint64 max_body = -1;
};

struct HttpResult
{
    int status = 0; // final status after redirects; 0 on error
    QByteArray body;
    QString error; // empty on success; a status other than 200 is not an error
};

// Why `url` may not be requested, or empty when it may: only absolute http and https
// addresses with a host are ever sent, since the network layer would also read local files.
QString check_web_url(const QUrl& url);

// Sends `request` and waits for the whole reply in a local event loop, so it suits threads
// without an event loop of their own. `manager` must live on the calling thread. When
// `cancel` becomes true the request is aborted within about 50 ms.
HttpResult send_http_request(QNetworkAccessManager& manager, const HttpRequest& request,
                             const std::atomic<bool>* cancel = nullptr);

// The same with a manager of its own, for short-lived threads that send one request.
HttpResult send_http_request(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr);
