/*
 * Drives the blocking HTTP client against a loopback server and compares both ends: the result the
 * caller gets and the requests the server recorded. Each test sets up replies for its paths, sends
 * one or more requests and then reads the server's records. A result follows one rule throughout:
 * an answer of whatever status has an empty error, while a failure has an error text, status 0 and
 * no partial body. URL and redirect rules are also checked directly, without a server. Time limits
 * are tested with wide margins, so that slow machines do not fail them.
 */
#include "online/http_client.h"
#include "support/loopback_http_server.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

// Each slot ending in _data supplies the rows for the test it is named after; tests without one
// run once.
class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void refused_urls_data();
    void refused_urls();
    void redirects_data();
    void redirects();
    void redirect_to_local_file_is_refused();
    void redirect_targets_data();
    void redirect_targets();
    void redirected_post_data();
    void redirected_post();
    void credentials_answer_a_challenge_data();
    void credentials_answer_a_challenge();
    void connection_refused_is_an_error();
    void https_checks_the_server_data();
    void https_checks_the_server();
    void silent_server_times_out();
    void cancel_aborts_promptly();
    void headers_and_post_body_arrive();
    void limits_end_the_download_data();
    void limits_end_the_download();
    void transport_faults_data();
    void transport_faults();
    void body_progress_data();
    void body_progress();
};

// An HTTP error status is not a transport error: 404 and 500 come back with their body and an
// empty error text, and the caller has to look at the status.
void TestHttpClient::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("200 with body") << 200 << QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    QTest::newRow("200 empty") << 200 << QByteArray();
    QTest::newRow("404 is an answer") << 404 << QByteArray("no such feed");
    QTest::newRow("500 is an answer") << 500 << QByteArray("broken");
}

void TestHttpClient::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    LoopbackHttpServer server;
    // Without a port the URLs built below would lead nowhere, and the failure would look like the
    // client's.
    QVERIFY(server.port() != 0);
    server.set_reply("/feed", status, body);

    HttpRequest request;
    request.url = server.url("/feed");
    const HttpResult result = send_http_request(request);

    // QVERIFY2 prints the client's own error text on failure, which a bare check for emptiness
    // would hide.
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.status, status);
    QCOMPARE(result.body, body);
    QCOMPARE(server.request_count("/feed"), 1);
}

// Only http and https URLs with a host may be requested. Rows with %1 point at the running server,
// so that a request sent by mistake would be seen there and not just fail to connect.
void TestHttpClient::refused_urls_data()
{
    QTest::addColumn<QString>("url");

    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("data") << "data:text/plain,secret";
    QTest::newRow("qrc") << "qrc:/qt-project.org/qmime/freedesktop.org.xml";
    QTest::newRow("ftp to the server") << "ftp://127.0.0.1:%1/feed";
    // QUrl turns the scheme into lower case, so this is a plain webcal address to the client,
    // which refuses it and does not rewrite it to http.
    QTest::newRow("upper-case webcal") << "WEBCAL://127.0.0.1:%1/feed";
    QTest::newRow("empty") << "";
    QTest::newRow("relative") << "feed";
    QTest::newRow("no host") << "http:///feed";
    QTest::newRow("malformed") << "http://[::1/feed";
}

void TestHttpClient::refused_urls()
{
    QFETCH(QString, url);
    LoopbackHttpServer server;
    server.set_reply("/feed", 200, "feed body");
    // Only some rows contain the marker, and QString::arg() prints a warning when there is none to
    // replace.
    if (url.contains("%1"))
        url = url.arg(server.port());

    HttpRequest request;
    request.url = QUrl(url);
    // Refused before anything is sent: the network layer itself would read file: and qrc:.
    QVERIFY(!check_web_url(request.url).isEmpty());
    const HttpResult result = send_http_request(request);

    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.status, 0);
    QVERIFY(result.body.isEmpty());
    QCOMPARE(server.request_count("/feed"), 0);
    // The check above covers only /feed; this one shows that no other path was asked for either.
    QCOMPARE(server.request_order().size(), 0);
}

// A request may follow 30 redirects; one more is an error. Relative and absolute Location values
// must work alike.
void TestHttpClient::redirects_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<bool>("reaches_end");

    QTest::newRow("3 relative hops") << 3 << false << true;
    QTest::newRow("3 absolute hops") << 3 << true << true;
    QTest::newRow("30 hops, the most allowed") << 30 << false << true;
    QTest::newRow("31 hops refused") << 31 << false << false;
}

void TestHttpClient::redirects()
{
    QFETCH(int, hops);
    QFETCH(bool, absolute);
    QFETCH(bool, reaches_end);
    LoopbackHttpServer server;
    // Builds a chain in which each hop leads to the next and the last to /end. With 3 hops: /hop0
    // to /hop1 to /hop2 to /end, three redirects in all, with 302 and 301 taking turns.
    for (int i = 0; i < hops; ++i) {
        const QString next = i + 1 < hops ? QString("/hop%1").arg(i + 1) : QString("/end");
        server.set_redirect(
            QString("/hop%1").arg(i), absolute ? server.url(next).toEncoded() : next.toLatin1(), i % 2 ? 301 : 302);
    }
    server.set_reply("/end", 200, "arrived");

    HttpRequest request;
    request.url = server.url("/hop0");
    const HttpResult result = send_http_request(request);

    if (reaches_end) {
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body, QByteArray("arrived"));
        QCOMPARE(server.request_count("/end"), 1);
    } else {
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(result.status, 0);
        QVERIFY(result.body.isEmpty());
        QCOMPARE(server.request_count("/end"), 0);
    }
    // The last hop is reached in both outcomes. With 31 hops, 30 redirects lead to /hop30, which
    // is asked for and answers with the 31st; that one is not followed, so /end sees nothing.
    QCOMPARE(server.request_count(QString("/hop%1").arg(hops - 1)), 1);
}

// The scheme rule applies to redirects too, not just to the first URL: the server is asked once,
// and the file its answer names is not read.
void TestHttpClient::redirect_to_local_file_is_refused()
{
    LoopbackHttpServer server;
    server.set_redirect("/feed", "file:///etc/passwd");

    HttpRequest request;
    request.url = server.url("/feed");
    const HttpResult result = send_http_request(request);

    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.status, 0);
    QVERIFY(result.body.isEmpty());
    QCOMPARE(server.request_count("/feed"), 1);
}

// check_redirect() returns an empty text when the step is allowed and the reason when it is not.
// It looks at a single step and sends nothing.
void TestHttpClient::redirect_targets_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("error");

    // Going from http to https is allowed, and so is changing the host on the way.
    QTest::newRow("http to https") << "http://a.test/x"
                                   << "https://b.test/y" << QString();
    QTest::newRow("https to https") << "https://a.test/x"
                                    << "https://a.test/y" << QString();
    // The same host does not help: leaving https for http is refused because the rest would travel
    // unencrypted.
    QTest::newRow("https to http") << "https://a.test/x"
                                   << "http://a.test/y"
                                   << "Redirect from https to http refused";
    QTest::newRow("to a file") << "http://a.test/x"
                               << "file:///etc/passwd"
                               << "Redirected to unsupported URL scheme \"file\"";
    QTest::newRow("to data") << "https://a.test/x"
                             << "data:text/plain,hi"
                             << "Redirected to unsupported URL scheme \"data\"";
    QTest::newRow("to no host") << "http://a.test/x"
                                << "http:///y"
                                << "Redirect refused: URL has no host";
}

void TestHttpClient::redirect_targets()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, error);
    QCOMPARE(check_redirect(QUrl(from), QUrl(to)), error);
}

// After 302 and 303 a POST goes on as a GET without its body; 307 and 308 repeat the method and
// the body.
void TestHttpClient::redirected_post_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("method");

    QTest::newRow("302 becomes GET") << 302 << QByteArray("GET");
    QTest::newRow("303 becomes GET") << 303 << QByteArray("GET");
    QTest::newRow("307 stays POST") << 307 << QByteArray("POST");
    QTest::newRow("308 stays POST") << 308 << QByteArray("POST");
}

void TestHttpClient::redirected_post()
{
    QFETCH(int, status);
    QFETCH(QByteArray, method);
    LoopbackHttpServer server;
    server.set_redirect("/collect", "/moved", status);
    server.set_reply("/moved", 204, "");

    HttpRequest request;
    request.url = server.url("/collect");
    request.method = "POST";
    request.body = "{}";
    const HttpResult result = send_http_request(request);

    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.status, 204);
    const auto moved = server.requests("/moved");
    QCOMPARE(moved.size(), 1);
    // The server's record is what tells the two cases apart, since the client's result is the same
    // 204 for both.
    QCOMPARE(moved[0].method, method);
    QCOMPARE(moved[0].body, method == "POST" ? QByteArray("{}") : QByteArray());
}

// The count of requests shows the exchange: a first one without credentials, then one with them if
// the address has any. Wrong ones also give two, not three, because they are not offered again
// after the second 401.
void TestHttpClient::credentials_answer_a_challenge_data()
{
    QTest::addColumn<QString>("user_info");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("requests");

    // %40 is an encoded @; the password that reaches the server must be the decoded p@ss, or its
    // header would not match.
    QTest::newRow("right") << "user:p%40ss" << 200 << 2;
    QTest::newRow("wrong, asked once") << "user:nope" << 401 << 2;
    QTest::newRow("none") << "" << 401 << 1;
}

// An address with a user and password answers a Basic challenge once; no address sends them
// unasked.
void TestHttpClient::credentials_answer_a_challenge()
{
    QFETCH(QString, user_info);
    QFETCH(int, status);
    QFETCH(int, requests);
    LoopbackHttpServer::Reply reply;
    reply.body = "private feed";
    // What the server wants to see in the Authorization header: Base64 of user, colon and
    // password, as Basic authentication defines it.
    reply.authorization = "Basic " + QByteArray("user:p@ss").toBase64();
    LoopbackHttpServer server;
    server.set_reply("/feed", reply);

    QUrl url = server.url("/feed");
    url.setUserInfo(user_info);
    HttpRequest request;
    request.url = url;
    const HttpResult result = send_http_request(request);

    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.status, status);
    // A failed login is still an answer, so the body of the 401 is handed to the caller.
    QCOMPARE(result.body, status == 200 ? QByteArray("private feed") : QByteArray("who are you"));
    const auto sent = server.requests("/feed");
    QCOMPARE(sent.size(), requests);
    // The first request must go out without the header even when the address holds a password.
    // Recorded header names are looked up in lower case.
    QVERIFY(!sent[0].headers.contains("authorization"));
}

// The trusted column tells whether the test certificate is added to the accepted authorities. The
// last row shows that trusting the certificate is not enough when the host name differs.
void TestHttpClient::https_checks_the_server_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("error"); // null: the whole body arrives; else a part of it

    QTest::newRow("trusted") << "127.0.0.1" << true << QString();
    QTest::newRow("signed by nobody trusted") << "127.0.0.1" << false << "self-signed";
    // localhost is 127.0.0.1 but not on the certificate.
    QTest::newRow("made out to another name") << "localhost" << true << "host name";
}

// The certificate is checked against the system's trust and the address's host; nothing is
// sent to a server that fails.
void TestHttpClient::https_checks_the_server()
{
#ifdef Q_OS_WIN
    // Wine's TLS can be a client only: its server side closes every handshake, and the test
    // then hung at exit. The client code is the same on Linux.
    QSKIP("wine cannot serve TLS");
#endif
    QFETCH(QString, host);
    QFETCH(bool, trusted);
    QFETCH(QString, error);
    LoopbackHttpServer server(LoopbackHttpServer::Transport::Tls);
    QVERIFY(server.port() != 0);
    LoopbackHttpServer::Reply reply;
    // A body of counting numbers, at least 300000 bytes long, shows any lost, repeated or swapped
    // piece, which a run of one character would hide.
    for (int i = 0; reply.body.size() < 300000; ++i)
        reply.body += QByteArray::number(i) + ' ';
    server.set_reply("/feed", reply);
    // The default TLS configuration belongs to the whole process, so it is kept here to be put
    // back.
    const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        QSslConfiguration with_ours = system;
        with_ours.addCaCertificate(LoopbackHttpServer::loopback_certificate());
        QSslConfiguration::setDefaultConfiguration(with_ours);
    }
    // A scope guard and not a last line, because a failing QVERIFY or QCOMPARE returns early and
    // the test certificate would then stay trusted in later tests. It refers to system, which is
    // declared before it and so outlives it.
    const auto restore = qScopeGuard([&system] { QSslConfiguration::setDefaultConfiguration(system); });

    QUrl url = server.url("/feed");
    // Only the name changes, the port stays: localhost leads to the same server under a name its
    // certificate does not carry.
    url.setHost(host);
    HttpRequest request;
    request.url = url;
    const HttpResult result = send_http_request(request);

    if (error.isNull()) {
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body, reply.body);
        QCOMPARE(server.request_count("/feed"), 1);
    } else {
        // Just a part of the message is compared, ignoring case, so other words around it do not
        // matter.
        QVERIFY2(result.error.contains(error, Qt::CaseInsensitive), qPrintable(result.error));
        QCOMPARE(result.status, 0);
        QVERIFY(result.body.isEmpty());
        // The connection fails during the TLS handshake, before the request line would be sent.
        QCOMPARE(server.request_count("/feed"), 0);
    }
}

// The server gives up its port when the block ends, which leaves a port number where nothing
// listens. Connecting there must give an error and not a status.
void TestHttpClient::connection_refused_is_an_error()
{
    quint16 closed_port = 0;
    {
        LoopbackHttpServer server;
        closed_port = server.port();
    }
    HttpRequest request;
    request.url = QUrl(QString("http://127.0.0.1:%1/feed").arg(closed_port));
    const HttpResult result = send_http_request(request);

    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.status, 0);
}

void TestHttpClient::silent_server_times_out()
{
    LoopbackHttpServer server;
    server.set_hang("/feed");

    HttpRequest request;
    request.url = server.url("/feed");
    // Short, to keep the test quick. The server takes the request and does not reply, so the count
    // of 1 below shows that the wait was for an answer and not for the connection.
    request.timeout = 400ms;
    QElapsedTimer clock;
    clock.start();
    const HttpResult result = send_http_request(request);
    const qint64 elapsed = clock.elapsed();

    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.status, 0);
    QCOMPARE(server.request_count("/feed"), 1);
    // The network layer's timer may fire slightly early.
    QVERIFY2(elapsed >= 300 && elapsed < 5000, qPrintable(QString::number(elapsed)));
}

// A request under way has to notice the flag while the server stays silent. It is set after 200
// ms, and the bound of 1500 ms leaves room for the client to see it.
void TestHttpClient::cancel_aborts_promptly()
{
    LoopbackHttpServer server;
    server.set_hang("/feed");

    HttpRequest request;
    request.url = server.url("/feed");
    // The client is given a pointer to this flag, so it must live until the call returns. It is
    // atomic, as the flag may also be set from another thread.
    std::atomic<bool> cancel = false;
    // The request's own loop runs this thread's timers.
    QTimer::singleShot(200, [&cancel] { cancel = true; });
    QElapsedTimer clock;
    clock.start();
    const HttpResult result = send_http_request(request, &cancel);
    const qint64 elapsed = clock.elapsed();

    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.status, 0);
    QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
}

// Compares what was sent with what the server recorded, for a GET with a header of its own and for
// a POST with query, content type and body. The POST names no User-Agent, so it shows the default,
// while the GET shows that the caller's value replaces it.
void TestHttpClient::headers_and_post_body_arrive()
{
    LoopbackHttpServer server;
    server.set_reply("/feed", 200, "x");
    server.set_reply("/mp/collect", 204, "");

    HttpRequest get;
    get.url = server.url("/feed");
    get.headers = {{"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)"}};
    QVERIFY(send_http_request(get).error.isEmpty());

    HttpRequest post;
    post.url = server.url("/mp/collect?measurement_id=G-1&api_secret=s");
    post.method = "POST";
    post.headers = {{"Content-Type", "application/json"}};
    post.body = R"({"client_id":"c"})";
    const HttpResult posted = send_http_request(post);
    QVERIFY2(posted.error.isEmpty(), qPrintable(posted.error));
    QCOMPARE(posted.status, 204);

    const auto gets = server.requests("/feed");
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets[0].method, QByteArray("GET"));
    QCOMPARE(gets[0].headers.value("user-agent"), QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
    // The port belongs in the Host header because it is not the default one for http.
    QCOMPARE(gets[0].headers.value("host"), QString("127.0.0.1:%1").arg(server.port()).toLatin1());
    // The client asks for the connection to be closed after the reply, so none is kept for a later
    // request.
    QCOMPARE(gets[0].headers.value("connection"), QByteArray("close"));
    const auto posts = server.requests("/mp/collect");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].method, QByteArray("POST"));
    // The query string has to arrive unchanged as part of the request target.
    QCOMPARE(posts[0].target, QByteArray("/mp/collect?measurement_id=G-1&api_secret=s"));
    QCOMPARE(posts[0].headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(posts[0].body, QByteArray(R"({"client_id":"c"})"));
    // Some servers refuse a request without one.
    QCOMPARE(posts[0].headers.value("user-agent"), QByteArray("Mozilla/5.0"));
}

// Each row breaks one limit, or just keeps it, and expects the matching message. The size limit is
// 1000 bytes: a body of exactly 1000 passes and 1001 fails.
void TestHttpClient::limits_end_the_download_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // null: the whole body arrives

    QTest::newRow("body at the size limit") << "at-limit" << QString();
    QTest::newRow("body one byte over") << "over-limit"
                                        << "Reply of 1001 bytes larger than the size limit of 1000 bytes";
    // No total is named here, unlike in the row above: the body has no end, and the download stops
    // when it passes the limit.
    QTest::newRow("endless body") << "endless"
                                  << "Reply larger than the size limit of 1000 bytes";
    // The body is a single byte, so it is the announced length in the header that gets the reply
    // refused, without waiting for the rest.
    QTest::newRow("announced larger than the limit")
        << "announced"
        << "Reply of 1000000000 bytes larger than the size limit of 1000 bytes";
    // Bytes keep coming, so this is not a silent server; the deadline limits the whole download.
    // 100 bytes, one each 20 ms, need about 2 seconds, four times the 500 ms allowed.
    QTest::newRow("trickle past the deadline") << "trickle"
                                               << "Download not finished within the time limit of 500 ms";
    // Not asked for, so not understood: read on, it would be garbage.
    QTest::newRow("gzip though not asked for") << "gzip"
                                               << "Reply is encoded as \"gzip\", which was not asked for";
    // identity means that the body is not encoded, so naming it is harmless and the body is
    // accepted.
    QTest::newRow("identity named") << "identity" << QString();
}

void TestHttpClient::limits_end_the_download()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    LoopbackHttpServer::Reply reply;
    // The other kinds replace this body or add to the reply. For gzip it stays plain text, because
    // the header alone has to cause the refusal.
    reply.body = QByteArray(kind == "over-limit" ? 1001 : 1000, 'x');
    if (kind == "endless") {
        reply.body = QByteArray(4096, 'x');
        reply.endless = true;
    } else if (kind == "announced") {
        reply.announced_length = 1'000'000'000;
        reply.body = "x";
    } else if (kind == "trickle") {
        reply.body = QByteArray(100, 'x');
        reply.trickle_ms = 20;
    } else if (kind == "gzip" || kind == "identity") {
        reply.headers.append(qMakePair(QByteArray("Content-Encoding"), kind.toLatin1()));
    }
    LoopbackHttpServer server;
    server.set_reply("/feed", reply);

    HttpRequest request;
    request.url = server.url("/feed");
    request.max_body_bytes = 1000;
    // Only the trickle has to meet the deadline; the others end by their own rule first, which
    // took wine's slow socket calls past 500 ms under load.
    request.deadline = kind == "trickle" ? 500ms : 20s;
    QElapsedTimer clock;
    clock.start();
    const HttpResult result = send_http_request(request);

    // Well below the 20 s deadline of most rows, which proves that they ended by their own rule
    // and not by running out of time.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(result.error, error.isNull() ? QString() : error);
    QCOMPARE(result.status, error.isNull() ? 200 : 0);
    // On an error the part already received is not handed out, so a caller cannot take it for the
    // whole.
    QCOMPARE(result.body, error.isNull() ? reply.body : QByteArray());
    const auto requests = server.requests("/feed");
    QCOMPARE(requests.size(), 1);
    // Sent with every request here, so a server that follows it has no reason to compress.
    QCOMPARE(requests[0].headers.value("accept-encoding"), QByteArray("identity"));
}

// Each row is a complete reply, byte for byte, status line and headers included, which makes it
// possible to send broken framing. A null error means the reply is well formed and the last column
// is its decoded body.
void TestHttpClient::transport_faults_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("trickle_ms");
    QTest::addColumn<QString>("error"); // null: the whole body arrives
    QTest::addColumn<QByteArray>("body");

    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    const QString closed = "Connection closed";
    const QString bad_size = "Malformed chunk size line";
    // Each chunk is its length in hex, the data and a line end, and a chunk of length 0 closes the
    // body. Here 5 and 6 bytes join to the 11 of hello world.
    QTest::newRow("chunked") << chunked + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"
                             << 0 << QString() << QByteArray("hello world");
    // Header lines may follow the last chunk. They must be read over and must not end up in the
    // body.
    QTest::newRow("chunked with trailers") << chunked + "5\r\nhello\r\n0\r\nX-Checksum: 1\r\nX-More: 2\r\n\r\n"
                                           << 0 << QString() << QByteArray("hello");
    // Text after a semicolon on the size line is an extension; the size is the 5 before it.
    QTest::newRow("chunk extension") << chunked + "5;name=value\r\nhello\r\n0\r\n\r\n"
                                     << 0 << QString() << QByteArray("hello");
    // Sent at once, the close arriving with the data, and trickled, the close after it.
    for (const int trickle_ms : {0, 1}) {
        const QByteArray how = trickle_ms ? ", trickled" : ", at once";
        // The length 10 is hex for 16 bytes, of which only 4 arrive before the connection closes.
        QTest::addRow("close inside a chunk%s", how.constData())
            << chunked + "5\r\nhello\r\n10\r\n wor" << trickle_ms << closed << QByteArray();
        QTest::addRow("close after a chunk%s", how.constData()) << chunked + "5\r\nhello\r\n"
                                                                << trickle_ms << closed << QByteArray();
        // All the data is there, but without the closing chunk of length 0 the client cannot know
        // that, so it has to report an error.
        QTest::addRow("close before the last chunk%s", how.constData()) << chunked + "5\r\nhello\r\n6\r\n world\r\n"
                                                                        << trickle_ms << closed << QByteArray();
        // 20 bytes announced and 5 sent: a close is not accepted as the end of a body whose length
        // is known.
        QTest::addRow("length longer than the body%s", how.constData())
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\nhello") << trickle_ms
            << closed << QByteArray();
    }
    QTest::newRow("no status line") << QByteArray("hello\r\n\r\n") << 0 << QString("Malformed status line")
                                    << QByteArray();
    QTest::newRow("chunk size not hex") << chunked + "5\r\nhello\r\nzz\r\n world\r\n0\r\n\r\n"
                                        << 0 << bad_size << QByteArray();
    // A sign is not a hex digit. A number parser that accepts one would read -6 as a size, so the
    // line has to be checked more strictly.
    QTest::newRow("chunk size negative") << chunked + "5\r\nhello\r\n-6\r\n world\r\n0\r\n\r\n"
                                         << 0 << bad_size << QByteArray();
    // A 64-bit number has at most 16 hex digits and this one has more, so it must be refused and
    // not wrapped to a smaller size.
    QTest::newRow("chunk size past 64 bits") << chunked + "5\r\nhello\r\nfffffffffffffffffff\r\n world\r\n0\r\n\r\n"
                                             << 0 << bad_size << QByteArray();
    // 1 << 20 is 1048576 bytes in one field, sixteen times the 64 KiB allowed for the whole header
    // block.
    QTest::newRow("header block of 1 MiB")
        << QByteArray("HTTP/1.1 200 OK\r\nX-Big: ") + QByteArray(1 << 20, 'a') + "\r\nContent-Length: 5\r\n\r\nhello"
        << 0 << QString("Reply header block larger than 64 KiB") << QByteArray();
    // 100 fields of 8 bytes are far below the size limit, so the number of fields must not cause a
    // refusal. Transfer-Encoding comes last, and the body decodes only if the fields are read to
    // the end.
    QTest::newRow("header block of 101 fields, chunked")
        << QByteArray("HTTP/1.1 200 OK\r\n") + QByteArray("X-A: b\r\n").repeated(100)
               + "Transfer-Encoding: chunked\r\n\r\n" + "5\r\nhello\r\n0\r\n\r\n"
        << 0 << QString() << QByteArray("hello");
    // With neither a length nor chunks, the close of the connection ends the body, so an empty one
    // is a complete answer.
    QTest::newRow("no header block, no body")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << 0 << QString() << QByteArray();
    // The block is 74 bytes, which at 20 ms each takes about 1.5 seconds. Bytes arrive all the
    // time, so the wait of 400 ms has to cover the complete header and not the gap between two
    // bytes.
    QTest::newRow("header block slower than the wait")
        << QByteArray("HTTP/1.1 200 OK\r\nX-Slow: abcdefghijklmnopqrstuvwxyz\r\nContent-Length: 0\r\n\r\n") << 20
        << QString("No complete reply header within 400 ms") << QByteArray();
}

// Every reply that ends early or breaks its framing is an error, never a shorter body.
void TestHttpClient::transport_faults()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, trickle_ms);
    QFETCH(QString, error);
    QFETCH(QByteArray, body);
    LoopbackHttpServer::Reply reply;
    reply.raw = raw;
    reply.trickle_ms = trickle_ms;
    LoopbackHttpServer server;
    server.set_reply("/feed", reply);

    HttpRequest request;
    request.url = server.url("/feed");
    // Only the slow header row, at 20 ms a byte, is meant to run out of time. The rows trickled at
    // 1 ms get 30 s, so that they end by their fault.
    request.timeout = trickle_ms > 1 ? 400ms : 30s;
    const HttpResult result = send_http_request(request);

    QCOMPARE(result.error, error.isNull() ? QString() : error);
    QCOMPARE(result.status, error.isNull() ? 200 : 0);
    QCOMPARE(result.body, body);
}

// The whole body, a slow one and one past the size limit: the last checks that what was reported
// before the error also kept to the rules.
void TestHttpClient::body_progress_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // null: the whole body arrives

    QTest::newRow("at once") << "whole" << QString();
    QTest::newRow("a byte at a time") << "trickle" << QString();
    QTest::newRow("endless body") << "endless"
                                  << "Reply larger than the size limit of 100000 bytes";
}

// Each report shows the body so far, which grows from the last one and ends as the whole body.
void TestHttpClient::body_progress()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    LoopbackHttpServer::Reply reply;
    // Stops just past 90000 bytes, below the limit of 100000, so the body fits unless it is
    // endless. The counting text makes a wrong prefix visible.
    for (int i = 0; reply.body.size() < 90000; ++i)
        reply.body += QByteArray::number(i) + ' ';
    if (kind == "trickle") {
        // 60 bytes at 5 ms each take about 0.3 seconds, long enough for several reports and short
        // enough for a test.
        reply.body.truncate(60);
        reply.trickle_ms = 5;
    }
    reply.endless = kind == "endless";
    LoopbackHttpServer server;
    server.set_reply("/feed", reply);

    HttpRequest request;
    request.url = server.url("/feed");
    request.max_body_bytes = 100000;
    QByteArray seen;
    int reports = 0;
    bool prefixes = true;
    request.body_progress = [&](QByteArrayView received) {
        // Each report has to be longer than the last and begin with it. seen starts empty, so a
        // first report without data would fail as well. Once false, prefixes stays false, so a
        // later good report cannot hide a bad one.
        prefixes = prefixes && received.size() > seen.size() && received.startsWith(seen);
        // Copied because a view does not own its bytes, and seen is needed for the next report and
        // after the request.
        seen = received.toByteArray();
        ++reports;
    };
    const HttpResult result = send_http_request(request);

    QCOMPARE(result.error, error.isNull() ? QString() : error);
    QVERIFY(prefixes);
    // Holds for the endless body too: data past the size limit must not reach the callback before
    // the error is raised.
    QVERIFY(seen.size() <= request.max_body_bytes);
    if (error.isNull()) {
        // The last report must already be the complete body, so a caller that works from the
        // reports does not miss the end.
        QCOMPARE(seen, reply.body);
        QCOMPARE(result.body, reply.body);
        // Only the slow reply has to come in several reports; how many the quick one takes depends
        // on how the data arrives.
        QVERIFY(kind != "trickle" || reports > 1);
    }
}

// The client and the timers run on Qt's event loop, which needs a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
