#include "online/http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr int CANCEL_POLL_MS = 50;

bool is_web_scheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Qt reports statuses such as 404 or 500 as reply errors; for us they are answers.
bool is_status_answer(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError
        || (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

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

HttpResult send_http_request(QNetworkAccessManager& manager, const HttpRequest& request,
                             const std::atomic<bool>* cancel)
{
    HttpResult result;
    if (manager.thread() != QThread::currentThread()) {
        result.error = QStringLiteral("Network manager belongs to another thread");
        return result;
    }
    result.error = check_web_url(request.url);
    if (!result.error.isEmpty())
        return result;
    if (request.method != "GET" && request.method != "POST") {
        result.error = QStringLiteral("Unsupported method %1").arg(QString::fromLatin1(request.method));
        return result;
    }
    if (cancel && cancel->load()) {
        result.error = QStringLiteral("Request cancelled");
        return result;
    }

    QNetworkRequest net_request(request.url);
    net_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    net_request.setMaximumRedirectsAllowed(HTTP_MAX_REDIRECTS);
    // Zero would switch the time-out off.
    const auto timeout_ms = static_cast<int>(std::clamp<long long>(request.timeout.count(), 1, 24LL * 3600 * 1000));
    net_request.setTransferTimeout(timeout_ms);
    for (const auto& [name, value] : request.headers)
        net_request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply> reply(request.method == "POST" ? manager.post(net_request, request.body)
                                                                  : manager.get(net_request));
    bool cancelled = false;
    bool too_large = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (request.max_body >= 0) {
        // Nothing is read until the end, so what is available is the whole body so far.
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            if (!too_large && reply->bytesAvailable() > request.max_body) {
                too_large = true;
                reply->abort();
            }
        });
    }
    QTimer poll;
    poll.setInterval(CANCEL_POLL_MS);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!cancelled && cancel->load()) {
            cancelled = true;
            reply->abort();
        }
    });
    if (cancel)
        poll.start();
    if (!reply->isFinished())
        loop.exec();
    poll.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (cancelled) {
        result.error = QStringLiteral("Request cancelled");
    } else if (too_large) {
        result.error = QStringLiteral("Reply larger than %1 bytes").arg(request.max_body);
    } else if (error == QNetworkReply::OperationCanceledError) {
        // Only the transfer time-out aborts a reply that we did not cancel.
        result.error = QStringLiteral("Timed out: no data for %1 ms").arg(timeout_ms);
    } else if (!is_status_answer(error) || !status.isValid()) {
        result.error = reply->errorString();
    } else if (!is_web_scheme(reply->url().scheme())) {
        // The redirect policy already refuses this; never hand back anything but a web reply.
        result.error = QStringLiteral("Redirected to unsupported URL scheme \"%1\"").arg(reply->url().scheme());
    } else {
        result.status = status.toInt();
        result.body = reply->readAll();
    }
    return result;
}

HttpResult send_http_request(const HttpRequest& request, const std::atomic<bool>* cancel)
{
    QNetworkAccessManager manager;
    return send_http_request(manager, request, cancel);
}
