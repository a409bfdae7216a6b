#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace qv::net {

// Limits of one request. A SOAP call is short: its whole exchange is bounded, and so is the reply it holds in
// memory. A download may be large, so instead of a total bound it fails as soon as fewer than
// lowSpeedBytes × lowSpeedSeconds bytes arrived in the last lowSpeedSeconds (checked about once a second;
// downloads only); its size is bounded by the caller's maxBytes.
struct Limits {
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000; // 0: no total bound
    int lowSpeedBytes = 0;      // 0: no stall check
    int lowSpeedSeconds = 0;
    qint64 maxReplyBytes = 4 * 1024 * 1024; // post(): a longer reply body fails the call

    bool operator==(const Limits &) const = default;

    // A download: connect within 10 s, then any length, but never stalled below 1 byte/s for 30 s.
    static Limits forDownload() { return Limits{10000, 0, 1, 30}; }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Called by every post() and download() with its address and the limits it is held to, as it starts; tests
// observe through it what their callers ask of the transfer. Sets the one watcher (an empty one: none) and
// returns the one it replaces.
using TransferWatch = std::function<void(const QString &url, const Limits &limits)>;
TransferWatch watchTransfers(TransferWatch watch);

// Cookies that answers set, sent back with the later requests that carry the same jar (and with no others).
class CookieJar {
public:
    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar &) = delete;
    CookieJar &operator=(const CookieJar &) = delete;
    void *share() const { return m_share; }

private:
    void *m_share = nullptr;
};

// What a download sends besides the GET itself.
struct DownloadRequest {
    Headers headers;              // "User-Agent" among them replaces the library's own
    CookieJar *cookies = nullptr; // null: no cookies kept or sent
};

struct Response {
    long status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Reported while a download runs: bytes so far and the size the server announced (0 when it announced none).
// Returning false cancels the download.
using Progress = std::function<bool(qint64 received, qint64 expected)>;

// POST with the given headers and body. Only http and https are spoken; HTTPS certificates and host names are
// validated; redirects are not followed. Raises qv::Error when no HTTP answer arrives (connection, time-out,
// certificate) or when its body passes limits.maxReplyBytes; an HTTP error status is returned, not raised, so
// the caller can read a SOAP fault in its body.
Response post(const QString &url, const Headers &headers, const QByteArray &body, const Limits &limits = {});

// GET into the file at path (created or emptied). Raises qv::Error on a connection failure, a time-out, a
// stall, an answer whose status is not 2xx (a redirect among them: it is not followed, and the body of such
// an answer is not read), a body larger than the announced size or than maxBytes (when > 0), a write
// failure or a cancellation; the partial file is removed then. Returns the bytes written.
qint64 download(const QString &url, const QString &path, const Progress &progress, const Limits &limits,
                qint64 maxBytes = 0, const DownloadRequest &request = {});

} // namespace qv::net
