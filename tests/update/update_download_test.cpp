// The HTTP client's limits against a hostile service: a transfer that stops gives up after its stall limit
// (the shipped one among them), not later; one that trickles above the limit goes on; a reply that never
// ends is cut off at its cap, and a redirect or an error status fails a download without its body being kept.
#include "platform/Error.h"
#include "platform/net/Http.h"
#include "tests/support/ErrorOf.h"
#include "update/update.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class HostileServer {
public:
    HostileServer() {
        // Announces 1000 bytes, sends 10 and then nothing.
        m_server.Get("/stops", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset == 0) {
                                             sink.write("0123456789", 10);
                                             m_lastByte = Clock::now().time_since_epoch().count();
                                         }
                                         while (!m_released)
                                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         return false;
                                     });
        });
        // Six bytes, one every 400 ms: above 1 byte a second.
        m_server.Get("/trickles", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(6, "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink &sink) {
                                         if (m_released)
                                             return false;
                                         std::this_thread::sleep_for(std::chrono::milliseconds(400));
                                         sink.write("x", 1);
                                         return true;
                                     });
        });
        m_server.Get("/endless",
                     [this](const httplib::Request &, httplib::Response &res) { endless(res, 200); });
        m_server.Get("/missing",
                     [this](const httplib::Request &, httplib::Response &res) { endless(res, 404); });
        m_server.Post("/endless",
                      [this](const httplib::Request &, httplib::Response &res) { endless(res, 200); });
        m_server.Post("/fault",
                      [this](const httplib::Request &, httplib::Response &res) { endless(res, 500); });
        m_server.Get("/moved", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/elsewhere", 302);
            res.set_content("<html>moved</html>", "text/html");
        });
        m_server.Get("/moved-empty", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/elsewhere", 301);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~HostileServer() {
        release();
        m_server.stop();
        m_thread.join();
    }
    QString url(const char *path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(QString::number(m_port), QLatin1String(path));
    }
    // Every answer still running ends, cut off.
    void release() { m_released = true; }
    Clock::time_point lastByte() const { return Clock::time_point(Clock::duration(m_lastByte.load())); }

private:
    // 64 KB a millisecond at most, without end.
    void endless(httplib::Response &res, int status) {
        res.status = status;
        res.set_chunked_content_provider("text/xml", [this](size_t, httplib::DataSink &sink) {
            if (m_released)
                return false;
            static const std::string block(64 * 1024, 'x');
            sink.write(block.data(), block.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
    }

    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_released{false};
    std::atomic<Clock::rep> m_lastByte{0};
    int m_port = 0;
};

// The test's own deadline: past it the server lets go, so a client that would wait for ever returns and the
// test reports it instead of the test runner's time-out.
class Watchdog {
public:
    Watchdog(HostileServer &server, std::chrono::milliseconds deadline)
        : m_thread([this, &server, deadline] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, deadline, [this] { return m_finished; })) {
                  m_fired = true;
                  server.release();
              }
          }) {}
    ~Watchdog() { stop(); }
    // True when the deadline passed first.
    bool stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

using qv::testing::errorOf;

// What the updater passes to every download is what the stall table's last row runs.
TEST(Download, TheUpdaterUsesTheShippedLimits) {
    EXPECT_EQ(TupdateForm::DownloadLimits, qv::net::Limits::forDownload())
        << "the updater connects within " << TupdateForm::DownloadLimits.connectTimeoutMs
        << " ms and gives up after " << TupdateForm::DownloadLimits.lowSpeedSeconds << " s of stall";
}

// A transfer that stops dead gives up one stall window after its last byte. The shipped limits are run too:
// 30 s is what the README promises.
TEST(Download, AStalledTransferGivesUpAtItsLimit) {
    const struct {
        const char *name;
        qv::net::Limits limits;
        std::chrono::seconds givesUpAfter;
    } cases[] = {{"short limits", qv::net::Limits{3000, 0, 1, 2}, std::chrono::seconds(2)},
                 {"shipped limits", qv::net::Limits::forDownload(), std::chrono::seconds(30)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server;
        QTemporaryDir dir;
        const std::chrono::seconds deadline = c.givesUpAfter + std::chrono::seconds(5);
        Watchdog watchdog(server, deadline);
        const QString error = errorOf([&] {
            qv::net::download(server.url("/stops"), dir.filePath(QStringLiteral("f")), {}, c.limits);
        });
        const qint64 given =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - server.lastByte()).count();
        if (watchdog.stop()) {
            ADD_FAILURE() << "the download did not give up within " << deadline.count()
                          << " s of its last byte; it ended with: " << error.toStdString();
            continue;
        }
        EXPECT_TRUE(error.contains(QStringLiteral("stalled"))) << error.toStdString();
        // The library's own check ran about 6 s over its limit; the limit holds to within its check's second.
        const qint64 expected = std::chrono::milliseconds(c.givesUpAfter).count();
        EXPECT_GE(given, expected - 100);
        EXPECT_LT(given, expected + 1500);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("f"))));
    }
}

TEST(Download, ATransferAboveTheLimitGoesOn) {
    HostileServer server;
    QTemporaryDir dir;
    const qv::net::Limits limits{3000, 0, 1, 1};
    EXPECT_EQ(qv::net::download(server.url("/trickles"), dir.filePath(QStringLiteral("f")), {}, limits), 6);
}

// Only a 2xx answer is the file; a redirect is not followed, and no body but the file's is read on.
TEST(Download, AnAnswerThatIsNotTheFileFailsWithItsReason) {
    const struct {
        const char *path;
        qint64 maxBytes;
        QString says;
    } cases[] = {
        {"/moved", 0,
         QStringLiteral("was redirected (HTTP status 302 to /elsewhere); redirects are not followed")},
        {"/moved-empty", 0, QStringLiteral("was redirected (HTTP status 301 to /elsewhere)")},
        {"/missing?name=data%2Fnew.swf", 0, QStringLiteral("failed with HTTP status 404")},
        {"/endless", 1024 * 1024, QStringLiteral("is larger than announced")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        HostileServer server;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("f"));
        Watchdog watchdog(server, std::chrono::seconds(10));
        const QString error = errorOf([&] {
            qv::net::download(server.url(c.path), target, {}, qv::net::Limits::forDownload(), c.maxBytes);
        });
        ASSERT_FALSE(watchdog.stop())
            << "the download went on for 10 s; it ended with: " << error.toStdString();
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        EXPECT_TRUE(error.contains(server.url(c.path))) << "names its address: " << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// A SOAP reply is held in memory: one that never ends, or a fault that never ends, fails the call at its cap.
TEST(Post, AReplyPastItsCapFailsTheCall) {
    for (const char *path : {"/endless", "/fault"}) {
        SCOPED_TRACE(path);
        HostileServer server;
        Watchdog watchdog(server, std::chrono::seconds(5));
        const QString error = errorOf([&] { qv::net::post(server.url(path), {}, "<x/>"); });
        ASSERT_FALSE(watchdog.stop()) << "the call went on for 5 s; it ended with: " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("is larger than 4194304 bytes"))) << error.toStdString();
    }
}

} // namespace
