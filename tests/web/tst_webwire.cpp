#include "common/tlsdefaults.h"
#include "fleet.h"
#include "rawpeer.h"
#include "web/webmanager.h"

#include <QHttpMultiPart>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int patience = 15000;

using Send = std::function<QNetworkReply *(QNetworkAccessManager &, const QUrl &)>;

std::unique_ptr<QNetworkAccessManager> qtManager()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return manager;
}

QNetworkRequest textRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text"));
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QNetworkReply *get(QNetworkAccessManager &manager, const QUrl &url)
{
    return manager.get(QNetworkRequest(url));
}

QNetworkReply *post(QNetworkAccessManager &manager, const QUrl &url)
{
    return manager.post(textRequest(url), QByteArrayLiteral("x=1"));
}

QNetworkReply *postForm(QNetworkAccessManager &manager, const QUrl &url)
{
    auto *const form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->setBoundary("border");
    for (const char *const name : {"image", "redir"}) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"") + name + '"');
        part.setBody(QByteArray(100000, name[0]));
        form->append(part);
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *const reply = manager.post(request, form);
    form->setParent(reply);
    return reply;
}

QNetworkReply *getWithCookies(QNetworkAccessManager &manager, const QUrl &url)
{
    manager.cookieJar()->setCookiesFromUrl({QNetworkCookie("sid", "1f\"2e"), QNetworkCookie("lang", "de")},
                                           url);
    return get(manager, url);
}

QNetworkReply *postWithHeaders(QNetworkAccessManager &manager, const QUrl &url)
{
    QNetworkRequest request = textRequest(url);
    request.setRawHeader("user-agent", "Hub");
    request.setRawHeader("X-Empty", "");
    request.setRawHeader("X-Blanks", " a  b ");
    request.setRawHeader("X-Marks", "a: b; c=\"d\", e");
    request.setRawHeader("Connection", "close");
    return manager.post(request, QByteArrayLiteral("x=1"));
}

/// A request in its parts.
struct Sent
{
    QByteArray requestLine;
    QByteArrayList headers;
    QByteArray body;

    explicit Sent(const QByteArray &bytes)
    {
        const int end = bytes.indexOf("\r\n\r\n");
        headers = bytes.left(end).replace("\r\n", "\n").split('\n');
        requestLine = headers.takeFirst();
        body = bytes.mid(end + 4);
    }
};

/// What Qt's client sends, as ours sends it. Ours unpacks nothing and so doesn't offer to. libcurl puts the
/// host first, as RFC 7230 wants it, and leaves out the blank before an empty value, which means nothing.
QByteArrayList asOurs(QByteArrayList headers)
{
    headers.removeAll("Accept-Encoding: gzip, deflate");
    for (QByteArray &line : headers) {
        line = line.endsWith(": ") ? line.chopped(1) : line;
    }
    const auto isHost = [](const QByteArray &line) { return line.startsWith("Host:"); };
    std::stable_partition(headers.begin(), headers.end(), isHost);
    return headers;
}

} // namespace

Q_DECLARE_METATYPE(Send)

/// What a request is on the wire: what Qt's own client sends, which devices know.
class TestWebWire : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyDeviceTlsDefaults(); }
    void sendsAsWritten();
    void sendsWhatQtSends_data();
    void sendsWhatQtSends();
    void namesTheHostAsQtDoes_data();
    void namesTheHostAsQtDoes();
    void offersNoOtherProtocol();
};

void TestWebWire::sendsAsWritten()
{
    const RawPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", RawPeer::End::Close});
    const QUrl url = peer.url(QStringLiteral("/admin/a.cgi?b=c"));
    WebManager manager;
    QNetworkRequest request = textRequest(url);
    request.setRawHeader("Accept-Language", "en");
    const QNetworkReply *const reply = manager.post(request, QByteArrayLiteral("x=1"));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(peer.requests().size(), 1);
    QCOMPARE(peer.requests().constFirst(), "POST /admin/a.cgi?b=c HTTP/1.1\r\n"
                                           "Host: 127.0.0.1:" +
                                               QByteArray::number(url.port()) +
                                               "\r\n"
                                               "Content-Type: text\r\n"
                                               "Accept-Encoding: identity\r\n"
                                               "Accept-Language: en\r\n"
                                               "Content-Length: 3\r\n"
                                               "Connection: Keep-Alive\r\n"
                                               "User-Agent: Mozilla/5.0\r\n"
                                               "\r\n"
                                               "x=1");
}

void TestWebWire::sendsWhatQtSends_data()
{
    QTest::addColumn<Send>("send");
    QTest::addColumn<QString>("path");
    const QString path = QStringLiteral("/a");
    QTest::newRow("GET") << Send(get) << path;
    QTest::newRow("POST") << Send(post) << path;
    QTest::newRow("POST of a form") << Send(postForm) << path;
    QTest::newRow("POST of nothing") << Send([](QNetworkAccessManager &manager, const QUrl &url) {
        return manager.post(textRequest(url), QByteArray());
    }) << path;
    QTest::newRow("POST without a type") << Send([](QNetworkAccessManager &manager, const QUrl &url) {
        return manager.post(QNetworkRequest(url), QByteArrayLiteral("x=1"));
    }) << path;
    QTest::newRow("POST of two megabytes") << Send([](QNetworkAccessManager &manager, const QUrl &url) {
        return manager.post(textRequest(url), QByteArray(2000000, 'x'));
    }) << path;
    QTest::newRow("cookies") << Send(getWithCookies) << path;
    QTest::newRow("other headers") << Send(postWithHeaders) << path;
    QTest::newRow("no path") << Send(get) << QString();
    QTest::newRow("query without a path") << Send(get) << QStringLiteral("?a=b");
    QTest::newRow("query of a device")
        << Send(get) << QStringLiteral("/tpl/document.cgi?tpl/j/csv.tpl&start=1&end=2");
    QTest::newRow("fragment") << Send(get) << QStringLiteral("/a?b#c");
    QTest::newRow("dots") << Send(get) << QStringLiteral("/a/../b/./c//d");
    QTest::newRow("blanks and letters") << Send(get) << QStringLiteral("/a b/\u00e4?c=d e&f=\u00fc");
    QTest::newRow("percent signs") << Send(get) << QStringLiteral("/a%20b%2Fc?d=%26%3D+%25");
    QTest::newRow("brackets") << Send(get) << QStringLiteral("/a[1]{2}|\\^`?b=[3]{4}|\\^`'\"<>");
    QTest::newRow("long path") << Send(get) << QLatin1Char('/') + QString(20000, QLatin1Char('a'));
}

void TestWebWire::sendsWhatQtSends()
{
    QFETCH(Send, send);
    QFETCH(QString, path);
    const RawPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", RawPeer::End::Close});
    const QUrl url = peer.url(path);
    QVERIFY(url.isValid());
    const auto sentBy = [&](QNetworkAccessManager &manager) {
        const int before = peer.requests().size();
        const QNetworkReply *const reply = send(manager, url);
        const bool hasFinished = QTest::qWaitFor([reply] { return reply->isFinished(); }, patience);
        const QList<QByteArray> requests = peer.requests();
        return Sent(hasFinished && requests.size() == before + 1 ? requests.last() : QByteArray());
    };
    WebManager manager;
    const Sent ours = sentBy(manager);
    const Sent ofQt = sentBy(*qtManager());
    QVERIFY(!ours.requestLine.isEmpty());
    QCOMPARE(ours.requestLine, ofQt.requestLine);
    QCOMPARE(ours.headers, asOurs(ofQt.headers));
    QCOMPARE(ours.body, ofQt.body);
}

void TestWebWire::namesTheHostAsQtDoes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("host");
    const auto add = [](const char *url, const char *host) {
        QTest::newRow(url) << QString::fromLatin1(url) << QByteArray(host);
    };
    add("http://10.77.128.1/admin/proctpl.cgi", "10.77.128.1");
    add("http://10.77.128.1:80/admin/proctpl.cgi", "10.77.128.1:80");
    add("https://10.77.128.1/admin/proctpl.cgi", "10.77.128.1");
    add("https://10.77.128.1:443/admin/proctpl.cgi", "10.77.128.1:443");
    add("https://user:password@10.77.128.1/admin/proctpl.cgi", "10.77.128.1");
}

void TestWebWire::namesTheHostAsQtDoes()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, host);
    simulator::Fleet fleet;
    fleet.addDevice();
    fleet.start();
    const auto sentBy = [&](QNetworkAccessManager &manager) {
        const QNetworkReply *const reply = post(manager, QUrl(url));
        QByteArrayList headers;
        if (QTest::qWaitFor([reply] { return reply->isFinished(); }, patience)) {
            const std::vector<simulator::HttpRecord> requests = fleet.requests(0);
            for (const auto &header : requests.back().headers) {
                headers += QByteArray::fromStdString(header.first + ": " + header.second);
            }
        }
        return headers;
    };
    WebManager manager;
    const QByteArrayList ours = sentBy(manager);
    QVERIFY(ours.contains("Host: " + host));
    QCOMPARE(ours, asOurs(sentBy(*qtManager())));
    QCOMPARE(fleet.requests(0).size(), 2U);
}

/// What old firmware doesn't know it had better not see.
void TestWebWire::offersNoOtherProtocol()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    WebManager manager;
    const QNetworkReply *const reply =
        manager.get(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort()))));
    QVERIFY(server.waitForNewConnection(patience));
    QTcpSocket *const socket = server.nextPendingConnection();
    QByteArray hello;
    // The length of the record stands in its fourth and fifth byte.
    while (hello.size() < 5 || hello.size() < 5 + hello.mid(3, 2).toHex().toInt(nullptr, 16)) {
        QVERIFY(socket->bytesAvailable() > 0 || socket->waitForReadyRead(patience));
        hello += socket->readAll();
    }
    QVERIFY(!hello.contains("http/1.1"));
    socket->abort();
    QTRY_VERIFY(reply->isFinished());
}

QTEST_GUILESS_MAIN(TestWebWire)

#include "tst_webwire.moc"
