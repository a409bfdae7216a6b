// The update client over HTTPS: a server whose certificate does not validate is refused before a byte of the
// request is sent, both by the SOAP call and by a download.
#include "platform/Error.h"
#include "platform/net/Http.h"
#include "update/Service.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace {

// A TLS server on 127.0.0.1 with a certificate made for it that no authority signed.
class SelfSignedServer {
public:
    // Makes a fresh key and a self-signed certificate in the folder with the openssl command, then
    // starts a TLS server that uses them on a free loopback port. Any failure throws qv::Error, so
    // a test never goes on with a half-built server.
    explicit SelfSignedServer(const QString &folder)
        : m_cert(folder + QStringLiteral("/cert.pem")), m_key(folder + QStringLiteral("/key.pem")) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), m_key, QStringLiteral("-out"), m_cert});
        // Waits up to 60 s. A missing openssl binary and a non-zero exit both end here, with
        // openssl's stderr in the message.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw qv::Error(QStringLiteral("openssl could not make a certificate: ") +
                            QString::fromLocal8Bit(openssl.readAllStandardError()));
        m_server = std::make_unique<httplib::SSLServer>(QFile::encodeName(m_cert).constData(),
                                                        QFile::encodeName(m_key).constData());
        if (!m_server->is_valid())
            throw qv::Error(QStringLiteral("the TLS server did not take its certificate"));
        // Both routes share this handler, so requests counts every request that reached any
        // handler, whichever route it came in on.
        const auto count = [this](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_content("answered", "text/plain");
        };
        m_server->Post("/Service.asmx", count);
        m_server->Get("/download/x.swf", count);
        // The operating system picks the port. Binding before the listening thread starts means
        // url() and port() are usable as soon as the constructor returns.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            throw qv::Error(QStringLiteral("the TLS server found no port"));
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // Spins until the listener thread is accepting, so a client that connects right after
        // construction is not refused because of timing.
        while (!m_server->is_running())
            std::this_thread::yield();
    }
    // stop() has to come before join(), because listen_after_bind blocks until the server is
    // stopped.
    ~SelfSignedServer() {
        m_server->stop();
        m_thread.join();
    }

    QString url(const char *path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    int port() const { return m_port; }

    // Atomic because handlers bump it on the server's threads while the test reads it on its own
    // thread.
    std::atomic<int> requests{0};

private:
    QString m_cert;
    QString m_key;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

TEST(Https, ACertificateThatDoesNotValidateIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SelfSignedServer server(dir.path());

    // The server answers whoever does not check it: the refusal below is the certificate's.
    httplib::SSLClient unchecked("127.0.0.1", server.port());
    // Only this client skips verification. Its success shows that the server works, so the
    // failures below differ only in checking the certificate.
    unchecked.enable_server_certificate_verification(false);
    const httplib::Result answer = unchecked.Get("/download/x.swf");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(server.requests, 1);

    THTTPRIO client;
    client.URL = server.url("/Service.asmx");
    client.Namespace = QStringLiteral("http://tempuri.org/");
    EXPECT_THROW(client.service()->NewGetVersionNO(QStringLiteral("中文Excel 2003")), qv::Error);

    const QString target = dir.filePath(QStringLiteral("x.swf"));
    EXPECT_THROW(qv::net::download(
                     server.url("/download/x.swf"), target, [](qint64, qint64) { return true; },
                     qv::net::Limits::forDownload()),
                 qv::Error);
    EXPECT_FALSE(QFile::exists(target));

    // Still 1, so neither the SOAP call nor the download reached a handler, and no request was
    // delivered over the unverified connection.
    EXPECT_EQ(server.requests, 1);
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed gtest's own flags from argc and argv, so the Qt
    // application sees only what remains.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
