#include "online/http_client.h"
#include "support/loopback_http_server.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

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
    void connection_refused_is_an_error();
    void silent_server_times_out();
    void cancel_aborts_promptly();
    void headers_and_post_body_arrive();
};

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
    QVERIFY(server.port() != 0);
    server.set_reply("/feed", status, body);

    HttpRequest request;
    request.url = server.url("/feed");
    const HttpResult result = send_http_request(request);

    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.status, status);
    QCOMPARE(result.body, body);
    QCOMPARE(server.request_count("/feed"), 1);
}

void TestHttpClient::refused_urls_data()
{
    QTest::addColumn<QString>("url");

    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("data") << "data:text/plain,secret";
    QTest::newRow("qrc") << "qrc:/qt-project.org/qmime/freedesktop.org.xml";
    QTest::newRow("ftp to the server") << "ftp://127.0.0.1:%1/feed";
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
    QCOMPARE(server.request_order().size(), 0);
}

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
    for (int i = 0; i < hops; ++i) {
        const QString next = i + 1 < hops ? QString("/hop%1").arg(i + 1) : QString("/end");
        server.set_redirect(QString("/hop%1").arg(i),
                            absolute ? server.url(next).toEncoded() : next.toLatin1(), i % 2 ? 301 : 302);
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
    // Qt may send a request again when the server closes a connection under load, so only
    // whether the last hop was reached counts here.
    QVERIFY(server.request_count(QString("/hop%1").arg(hops - 1)) >= 1);
}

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

void TestHttpClient::cancel_aborts_promptly()
{
    LoopbackHttpServer server;
    server.set_hang("/feed");

    HttpRequest request;
    request.url = server.url("/feed");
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
    const auto posts = server.requests("/mp/collect");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].method, QByteArray("POST"));
    QCOMPARE(posts[0].target, QByteArray("/mp/collect?measurement_id=G-1&api_secret=s"));
    QCOMPARE(posts[0].headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(posts[0].body, QByteArray(R"({"client_id":"c"})"));
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
