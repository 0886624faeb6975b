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
constexpr qint64 MIB = 1024 * 1024;
// Without a bound Qt's network thread reads on while data keeps coming, and a server that
// sends many small chunks fast enough keeps it from ever handling our abort (measured: every
// later request of that manager timed out). Bounded, it waits until we have taken the data.
constexpr qint64 READ_BUFFER_BYTES = 1 * MIB;
constexpr long long MAX_TIMER_MS = 24LL * 3600 * 1000;

bool is_web_scheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Qt reports statuses such as 404 or 500 as reply errors; for us they are answers. It uses the
// same codes for failures of a 200 reply (a body it could not decode), so the status decides.
bool is_answer(QNetworkReply::NetworkError error, int status)
{
    if (error == QNetworkReply::NoError)
        return true;
    using E = QNetworkReply::NetworkError;
    const bool status_error = (error >= E::ContentAccessDenied && error <= E::UnknownContentError)
                              || error == E::ProtocolInvalidOperationError
                              || (error >= E::InternalServerError && error <= E::UnknownServerError);
    return status_error && status >= 400;
}

int timer_ms(std::chrono::milliseconds duration)
{
    // Zero would switch a transfer time-out off.
    return static_cast<int>(std::clamp<long long>(duration.count(), 1, MAX_TIMER_MS));
}

QString size_text(qint64 bytes)
{
    return bytes % MIB == 0 ? QStringLiteral("%1 MiB").arg(bytes / MIB) : QStringLiteral("%1 bytes").arg(bytes);
}

QString duration_text(int ms)
{
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// Takes the body as it arrives, so that Qt holds no more than one read's worth, and ends the
// reply at the first sign that it breaks a limit, not after it has all been stored.
class BodyReader
{
public:
    BodyReader(QNetworkReply& reply, qint64 max_bytes, std::function<void(QByteArrayView)> progress)
        : reply_(reply)
        , max_bytes_(max_bytes)
        , progress_(std::move(progress))
    {
    }

    void read_available()
    {
        if (!failure_.isEmpty() || (!headers_checked_ && !check_headers()))
            return;
        const qint64 available = reply_.bytesAvailable();
        if (available <= 0)
            return;
        if (available > max_bytes_ - body_.size()) {
            fail(QStringLiteral("Reply larger than the size limit of %1").arg(size_text(max_bytes_)));
            return;
        }
        const qsizetype old_size = body_.size();
        body_.resize(old_size + available);
        const qint64 got = reply_.read(body_.data() + old_size, available);
        body_.resize(old_size + std::max<qint64>(got, 0));
        if (progress_ && body_.size() > old_size)
            progress_(QByteArrayView(body_));
    }

    // Keeps the first reason only and ends the reply.
    void fail(const QString& reason)
    {
        if (failure_.isEmpty())
            failure_ = reason;
        reply_.abort();
    }

    const QString& failure() const
    {
        return failure_;
    }
    QByteArray take_body()
    {
        return std::move(body_);
    }

private:
    bool check_headers()
    {
        headers_checked_ = true;
        // Qt drops the whole header block when it breaks Qt's limits or syntax, and then reads
        // a body without its framing: chunk sizes as data, past its length. Every real server
        // names at least the length or the framing of a body.
        if (reply_.rawHeaderPairs().isEmpty() && reply_.bytesAvailable() > 0) {
            fail(QStringLiteral("Reply header block refused: more than 100 fields, a field over 8 KiB, "
                                "or a malformed line"));
            return false;
        }
        // Qt leaves a body alone when we set Accept-Encoding ourselves, so a coded one would be
        // read as garbage.
        const QByteArray coding = reply_.rawHeader("Content-Encoding").trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity") {
            fail(
                QStringLiteral("Reply is encoded as \"%1\", which was not asked for").arg(QString::fromLatin1(coding)));
            return false;
        }
        const QVariant length = reply_.header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            if (length.toLongLong() > max_bytes_) {
                fail(QStringLiteral("Reply of %1 bytes larger than the size limit of %2")
                         .arg(length.toLongLong())
                         .arg(size_text(max_bytes_)));
                return false;
            }
            // One block of the announced size: growing in steps would copy the body each time.
            body_.reserve(length.toLongLong());
        }
        return true;
    }

    QNetworkReply& reply_;
    const qint64 max_bytes_;
    const std::function<void(QByteArrayView)> progress_;
    QByteArray body_;
    QString failure_;
    bool headers_checked_ = false;
};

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

HttpResult
send_http_request(QNetworkAccessManager& manager, const HttpRequest& request, const std::atomic<bool>* cancel)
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
    const int timeout_ms = timer_ms(request.timeout);
    net_request.setTransferTimeout(timeout_ms);
    for (const auto& [name, value] : request.headers)
        net_request.setRawHeader(name, value);
    // Qt 6.4 hands back a gzip body that stops short as a complete 200 (measured: cut off by
    // the server's close or inside the stream); an unencoded one cut short is an error.
    net_request.setRawHeader("Accept-Encoding", "identity");

    std::unique_ptr<QNetworkReply> reply(request.method == "POST" ? manager.post(net_request, request.body)
                                                                  : manager.get(net_request));
    reply->setReadBufferSize(READ_BUFFER_BYTES);
    BodyReader reader(*reply, request.max_body_bytes, request.body_progress);
    bool cancelled = false;
    // Qt's wait for data knows nothing of bytes that arrive before the header block is whole,
    // so where a time-out struck decides what it says.
    bool sent = false;
    bool header_complete = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, [&sent] { sent = true; });
    QObject::connect(
        reply.get(), &QNetworkReply::metaDataChanged, &loop, [&header_complete] { header_complete = true; });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&reader] { reader.read_available(); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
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
    const int deadline_ms = timer_ms(request.deadline);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&reader, deadline_ms] {
        reader.fail(
            QStringLiteral("Download not finished within the time limit of %1").arg(duration_text(deadline_ms)));
    });
    deadline.start(deadline_ms);
    if (!reply->isFinished())
        loop.exec();
    poll.stop();
    deadline.stop();
    reader.read_available();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status_value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = status_value.isValid() ? status_value.toInt() : 0;
    if (cancelled) {
        result.error = QStringLiteral("Request cancelled");
    } else if (!reader.failure().isEmpty()) {
        result.error = reader.failure();
    } else if (error == QNetworkReply::OperationCanceledError) {
        // Only the transfer time-out aborts a reply that we did not.
        if (!sent)
            result.error = QStringLiteral("Timed out: request not sent within %1").arg(duration_text(timeout_ms));
        else if (!header_complete)
            // A silent server, or a header block that comes too slowly or is too long to read.
            result.error = QStringLiteral("No complete reply header within %1").arg(duration_text(timeout_ms));
        else
            result.error = QStringLiteral("Timed out: no data for %1").arg(duration_text(timeout_ms));
    } else if (!status_value.isValid() || !is_answer(error, status)) {
        result.error = reply->errorString();
    } else if (!is_web_scheme(reply->url().scheme())) {
        // The redirect policy already refuses this; never hand back anything but a web reply.
        result.error = QStringLiteral("Redirected to unsupported URL scheme \"%1\"").arg(reply->url().scheme());
    } else {
        result.status = status;
        result.body = reader.take_body();
    }
    return result;
}

HttpResult send_http_request(const HttpRequest& request, const std::atomic<bool>* cancel)
{
    QNetworkAccessManager manager;
    return send_http_request(manager, request, cancel);
}
