// The download client's limits: a transfer that stops gives up after its stall limit, not later; one that
// trickles above the limit goes on.
#include "platform/Error.h"
#include "platform/net/Http.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class StallingServer {
public:
    StallingServer() {
        // Announces 1000 bytes, sends 10 and then nothing.
        m_server.Get("/stops", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset == 0)
                                             sink.write("0123456789", 10);
                                         while (!m_stopping)
                                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         return false;
                                     });
        });
        // Six bytes, one every 400 ms: above 1 byte a second.
        m_server.Get("/trickles", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(6, "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink &sink) {
                                         if (m_stopping)
                                             return false;
                                         std::this_thread::sleep_for(std::chrono::milliseconds(400));
                                         sink.write("x", 1);
                                         return true;
                                     });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~StallingServer() {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    QString url(const char *path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
};

TEST(Download, AStalledTransferGivesUpAtItsLimit) {
    StallingServer server;
    QTemporaryDir dir;
    const qv::net::Limits limits{3000, 0, 1, 2};
    QElapsedTimer timer;
    timer.start();
    try {
        qv::net::download(server.url("/stops"), dir.filePath(QStringLiteral("f")), {}, limits);
        ADD_FAILURE() << "the stalled download ended without an error";
    } catch (const qv::Error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("stalled"))) << e.what();
    }
    // The library's own check ran about 6 s over its limit; the limit holds to within its check's second.
    EXPECT_GE(timer.elapsed(), 2000);
    EXPECT_LT(timer.elapsed(), 3500);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("f"))));
}

TEST(Download, ATransferAboveTheLimitGoesOn) {
    StallingServer server;
    QTemporaryDir dir;
    const qv::net::Limits limits{3000, 0, 1, 1};
    EXPECT_EQ(qv::net::download(server.url("/trickles"), dir.filePath(QStringLiteral("f")), {}, limits), 6);
}

} // namespace
