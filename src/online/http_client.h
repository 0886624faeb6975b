#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds HTTP_DEFAULT_TIMEOUT{10000};
inline constexpr int HTTP_MAX_REDIRECTS = 30;
// The largest replies fetched are calendar exports: a few MB, the largest a few tens of MB. A
// larger body, or a server that trickles one out, is refused rather than allowed to hold memory
// or the one calendar thread for as long as it likes.
inline constexpr qint64 HTTP_DEFAULT_MAX_BODY_BYTES = 64LL * 1024 * 1024;
inline constexpr std::chrono::milliseconds HTTP_DEFAULT_DEADLINE{std::chrono::minutes{2}};

// One complete request, built by the caller before it starts its thread.
struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET"; // "GET" or "POST"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // sent only with POST
    // For connecting and for each wait for data, not for the whole transfer.
    std::chrono::milliseconds timeout = HTTP_DEFAULT_TIMEOUT;
    // For the whole exchange, redirects included.
    std::chrono::milliseconds deadline = HTTP_DEFAULT_DEADLINE;
    // A body that is or is announced to be larger ends the download at once.
    qint64 max_body_bytes = HTTP_DEFAULT_MAX_BODY_BYTES;
    // Called with the body received so far each time more of it has arrived, so that the caller
    // can digest the new bytes while they are still in the cache.
    std::function<void(QByteArrayView received)> body_progress;
};

struct HttpResult
{
    int status = 0; // final status after redirects; 0 on error
    QByteArray body;
    QString error; // empty on success; a status other than 200 is not an error
};

// Why `url` may not be requested, or empty when it may: only absolute http and https
// addresses with a host are ever sent.
QString check_web_url(const QUrl& url);

// Why a redirect from `from` to the absolute `to` may not be followed, or empty when it may:
// only to web addresses, and never from https to http.
QString check_redirect(const QUrl& from, const QUrl& to);

// Sends `request` over a connection of its own and waits for the whole reply in a local event
// loop, so it suits threads without an event loop of their own. Redirects are followed, never
// from https to http; a 401 is answered once with the address's user and password, if it has
// them. When `cancel` becomes true the request ends within about 50 ms.
//
// The reply is read by our own HTTP/1.1 reader over Qt's sockets (TLS through QSslSocket, with
// the system's certificates): Qt 6.4's own client takes a chunk size it cannot read as the last
// chunk, and a gzip body cut short as complete, and reports both as success. Bodies are asked
// for unencoded; one that comes encoded anyway is an error, never a silently partial answer.
HttpResult send_http_request(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr);
