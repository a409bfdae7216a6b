/*
 * Wraps libcurl's easy interface for two blocking transfers: post sends a body and collects the
 * reply in memory, and download streams a GET into a file. Both start from makeEasy, which starts
 * libcurl once and sets the URL, HTTP(S)-only protocols, no redirects, certificate checks and
 * time-outs. It also reports the limits to the watch installed by watchTransfers. The write and
 * progress callbacks get a state struct through libcurl's user pointer and record why they
 * aborted. After perform returns, the caller turns those flags and the result code into a
 * qv::Error. CookieJar holds a share handle whose cookies downloads can use.
 */
#include "platform/net/Http.h"

#include "platform/Error.h"

#include <QElapsedTimer>
#include <QFile>

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <mutex>

namespace qv::net {

namespace {

void globalInit() {
    static std::once_flag once;
    // If curl_global_init fails, the throw leaves the once_flag unset, so the next request tries
    // again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw qv::Error(QStringLiteral("The HTTP library cannot start"));
    });
}

std::mutex watchMutex;
TransferWatch transferWatch;

void reportLimits(const QString &url, const Limits &limits) {
    TransferWatch watch;
    {
        const std::lock_guard lock(watchMutex);
        // The watch is copied under the lock and called outside it, so it may itself call
        // watchTransfers without deadlocking.
        watch = transferWatch;
    }
    if (watch)
        watch(url, limits);
}

using Easy = std::unique_ptr<CURL, void (*)(CURL *)>;
using Slist = std::unique_ptr<curl_slist, void (*)(curl_slist *)>;

void check(CURLcode code, const char *what) {
    if (code != CURLE_OK)
        throw qv::Error(QStringLiteral("HTTP setup failed (%1): %2")
                            .arg(QString::fromLatin1(what), QString::fromUtf8(curl_easy_strerror(code))));
}

Easy makeEasy(const QString &url, const Limits &limits, char *errorBuffer) {
    globalInit();
    Easy easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy)
        throw qv::Error(QStringLiteral("The HTTP library cannot make a request"));
    CURL *c = easy.get();
    const QByteArray u = url.toUtf8();
    check(curl_easy_setopt(c, CURLOPT_URL, u.constData()), "url");
    check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer), "error buffer");
    // Only plain and TLS HTTP are allowed. A redirect is not followed but comes back as a 3xx
    // status.
    check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https"), "protocols");
    check(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L), "redirects");
    check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "peer check");
    check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "host check");
    // Stops libcurl from using signals for its time-outs, which matters when transfers run off the
    // main thread.
    check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "signals");
    check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs)),
          "connect time-out");
    check(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs)), "time-out");
    reportLimits(url, limits);
    return easy;
}

Slist headerList(const Headers &headers) {
    Slist list(nullptr, &curl_slist_free_all);
    for (const auto &[name, value] : headers) {
        // A name with an empty value becomes "Name:", which tells libcurl to drop a header it
        // would otherwise add itself.
        const QByteArray line = value.isEmpty() ? name + ':' : name + ": " + value;
        curl_slist *next = curl_slist_append(list.get(), line.constData());
        if (!next)
            throw qv::Error(QStringLiteral("Out of memory building an HTTP request"));
        // curl_slist_append returns the head of the whole list, old nodes included. The old
        // pointer is released, not freed, before the new head is owned.
        list.release();
        list.reset(next);
    }
    return list;
}

[[noreturn]] void failTransfer(const QString &url, CURLcode code, const char *errorBuffer) {
    // libcurl's error buffer, when filled, says more than the generic text for the code.
    const QString detail =
        errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    throw qv::Error(QStringLiteral("HTTP request to %1 failed: %2").arg(url, detail));
}

struct ReplyState {
    QByteArray *body = nullptr;
    qint64 maxBytes = 0;
    bool tooLarge = false;
};

size_t appendBody(char *data, size_t size, size_t count, void *user) {
    auto *state = static_cast<ReplyState *>(user);
    const qint64 n = static_cast<qint64>(size * count);
    // maxBytes 0 means no limit. Returning a count other than size * count makes libcurl abort
    // with a write error, which is why post checks tooLarge before the result code.
    if (state->maxBytes > 0 && state->body->size() + n > state->maxBytes) {
        state->tooLarge = true;
        return 0;
    }
    state->body->append(data, static_cast<qsizetype>(n));
    return size * count;
}

// libcurl's own low-speed check averages the speed over its last few seconds before its clock starts, so
// a transfer that stops dead ran on for about 37 s against a 30 s limit; this one counts the bytes of the
// last lowSpeedSeconds.
class StallCheck {
public:
    // With lowSpeedSeconds 30 and lowSpeedBytes 100, the window is 30000 ms and the minimum is
    // 3000 bytes; a zero in either turns the check off.
    explicit StallCheck(const Limits &limits)
        : m_windowMs(qint64(limits.lowSpeedSeconds) * 1000),
          m_minimum(qint64(limits.lowSpeedBytes) * limits.lowSpeedSeconds) {
        m_clock.start();
        m_samples.push_back({0, 0});
    }
    // False once the last window brought fewer bytes than the limit asks.
    bool passes(qint64 received) {
        if (m_windowMs <= 0 || m_minimum <= 0)
            return true;
        const qint64 now = m_clock.elapsed();
        m_samples.push_back({now, received});
        // Drops samples until the front is the newest one taken at or before the window's start.
        // received minus the front's count is then what the last window brought.
        while (m_samples.size() >= 2 && m_samples[1].ms <= now - m_windowMs)
            m_samples.pop_front();
        // The first clause lets the first window fill before anything is judged. If nothing
        // arrives, then at 30000 ms the front is still {0, 0}; 0 > 0 is false and 0 bytes is under
        // 3000, so the transfer counts as stalled.
        return m_samples.front().ms > now - m_windowMs || received - m_samples.front().received >= m_minimum;
    }

private:
    struct Sample {
        qint64 ms;
        qint64 received;
    };
    QElapsedTimer m_clock;
    std::deque<Sample> m_samples;
    qint64 m_windowMs;
    qint64 m_minimum;
};

struct DownloadState {
    QFile *file = nullptr;
    const Progress *progress = nullptr;
    CURL *easy = nullptr;
    StallCheck *stall = nullptr;
    qint64 maxBytes = 0;
    qint64 written = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    bool cancelled = false;
    bool stalled = false;
};

// 0 stands both for no Content-Length (libcurl reports -1) and for an announced zero, and callers
// treat either as unknown.
qint64 announcedSize(CURL *easy) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return 0;
    return static_cast<qint64>(length);
}

size_t writeFile(char *data, size_t size, size_t count, void *user) {
    auto *state = static_cast<DownloadState *>(user);
    const qint64 n = static_cast<qint64>(size * count);
    long status = 0;
    curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &status);
    // Aborting here keeps an error page out of the file, and download then reports the status.
    if (status < 200 || status >= 300)
        return 0; // not the file: its status raises afterwards, and its body is not read
    const qint64 announced = announcedSize(state->easy);
    // More bytes than the Content-Length or than maxBytes stop the transfer before they are
    // written.
    if ((announced > 0 && state->written + n > announced) ||
        (state->maxBytes > 0 && state->written + n > state->maxBytes)) {
        state->tooLarge = true;
        return 0;
    }
    if (state->file->write(data, n) != n) {
        state->writeFailed = true;
        return 0;
    }
    state->written += n;
    return size * count;
}

// libcurl calls this about once a second even while nothing arrives, so the caller's handler keeps the
// windows answering during a blocking download.
int reportProgress(void *user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    auto *state = static_cast<DownloadState *>(user);
    // The stall check runs first, so a stalled transfer is reported as stalled even if the handler
    // would also cancel it. A nonzero return makes libcurl abort the transfer.
    if (!state->stall->passes(static_cast<qint64>(received))) {
        state->stalled = true;
        return 1;
    }
    // An empty handler is skipped. A handler that returns false cancels the download.
    if (*state->progress &&
        !(*state->progress)(static_cast<qint64>(received), static_cast<qint64>(expected))) {
        state->cancelled = true;
        return 1;
    }
    return 0;
}

} // namespace

TransferWatch watchTransfers(TransferWatch watch) {
    const std::lock_guard lock(watchMutex);
    // Returns the previous watch, so a caller can put it back later.
    std::swap(transferWatch, watch);
    return watch;
}

Response post(const QString &url, const Headers &headers, const QByteArray &body, const Limits &limits) {
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Easy easy = makeEasy(url, limits, errorBuffer);
    CURL *c = easy.get();
    // libcurl would add "Expect: 100-continue" to larger bodies; the service expects the plain exchange.
    Headers all = headers;
    all.append({QByteArrayLiteral("Expect"), QByteArray()});
    const Slist list = headerList(all);
    Response response;
    ReplyState state;
    state.body = &response.body;
    state.maxBytes = limits.maxReplyBytes;
    check(curl_easy_setopt(c, CURLOPT_POST, 1L), "post");
    // libcurl reads the body from this storage while curl_easy_perform runs, and body outlives
    // that call.
    check(curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData()), "body");
    check(curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())),
          "body size");
    check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get()), "headers");
    check(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &appendBody), "reader");
    check(curl_easy_setopt(c, CURLOPT_WRITEDATA, &state), "reader data");
    const CURLcode code = curl_easy_perform(c);
    // Checked before the code, because the aborted write also makes the code a failure.
    if (state.tooLarge)
        throw qv::Error(QStringLiteral("The reply of %1 is larger than %2 bytes")
                            .arg(url, QString::number(state.maxBytes)));
    if (code != CURLE_OK)
        failTransfer(url, code, errorBuffer);
    // The status is returned as it is; a non-2xx reply is not an error here.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    const char *type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.contentType = QByteArray(type);
    return response;
}

CookieJar::CookieJar() {
    globalInit();
    CURLSH *share = curl_share_init();
    // The share handle shares only cookie data, between the requests it is attached to.
    if (!share || curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
        curl_share_cleanup(share);
        throw qv::Error(QStringLiteral("The HTTP library cannot keep cookies"));
    }
    m_share = share;
}

CookieJar::~CookieJar() {
    curl_share_cleanup(static_cast<CURLSH *>(m_share));
}

qint64 download(const QString &url, const QString &path, const Progress &progress, const Limits &limits,
                qint64 maxBytes, const DownloadRequest &request) {
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Easy easy = makeEasy(url, limits, errorBuffer);
    CURL *c = easy.get();
    QFile file(path);
    // Truncates any earlier file at path before the request goes out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw qv::Error(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    StallCheck stall(limits);
    DownloadState state;
    state.file = &file;
    state.progress = &progress;
    state.easy = c;
    state.stall = &stall;
    state.maxBytes = maxBytes;
    const Slist list = headerList(request.headers);
    check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get()), "headers");
    if (request.cookies) {
        check(curl_easy_setopt(c, CURLOPT_SHARE, request.cookies->share()), "cookie jar");
        // An empty cookie file name switches on libcurl's cookie engine without reading a file, so
        // cookies set by one response go to the next request through the share.
        check(curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""), "cookies");
    }
    check(curl_easy_setopt(c, CURLOPT_HTTPGET, 1L), "get");
    check(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeFile), "writer");
    check(curl_easy_setopt(c, CURLOPT_WRITEDATA, &state), "writer data");
    check(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L), "progress");
    check(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &reportProgress), "progress function");
    check(curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state), "progress data");
    if (maxBytes > 0)
        check(curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes)),
              "size limit");
    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    const qint64 announced = announcedSize(c);
    // Flushed before closing, so buffered bytes that cannot be written are still noticed.
    const bool flushed = file.flush();
    file.close();

    // Each failure below deletes the partial file before it throws.
    const auto fail = [&](const QString &text) {
        QFile::remove(path);
        throw qv::Error(text);
    };
    // The status first: an answer that is not the file says so whatever else went wrong with it.
    if (status >= 300 && status < 400) {
        curl_header *location = nullptr;
        // Takes the Location header of the last response, if the redirect had one.
        curl_easy_header(c, "Location", 0, CURLH_HEADER, -1, &location);
        fail(QStringLiteral(
                 "The download of %1 was redirected (HTTP status %2 to %3); redirects are not followed")
                 .arg(url, QString::number(status),
                      location ? QString::fromUtf8(location->value) : QStringLiteral("no address")));
    }
    // Status 0 means no response arrived, and the transfer code explains that case further down.
    if (status != 0 && (status < 200 || status >= 300))
        fail(QStringLiteral("The download of %1 failed with HTTP status %2")
                 .arg(url, QString::number(status)));
    if (state.stalled)
        fail(QStringLiteral("The download of %1 stalled: fewer than %2 bytes in %3 s")
                 .arg(url, QString::number(qint64(limits.lowSpeedBytes) * limits.lowSpeedSeconds),
                      QString::number(limits.lowSpeedSeconds)));
    if (state.cancelled)
        fail(QStringLiteral("The download of %1 was cancelled").arg(url));
    if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        fail(QStringLiteral("The download of %1 is larger than announced").arg(url));
    if (state.writeFailed || !flushed)
        fail(QStringLiteral("%1 cannot be written").arg(path));
    if (code != CURLE_OK) {
        QFile::remove(path);
        failTransfer(url, code, errorBuffer);
    }
    // Catches a body cut short without an error code: fewer bytes written than the Content-Length
    // promised.
    if (announced > 0 && state.written != announced)
        fail(QStringLiteral("The download of %1 ended after %2 of %3 bytes")
                 .arg(url, QString::number(state.written), QString::number(announced)));
    return state.written;
}

} // namespace qv::net
