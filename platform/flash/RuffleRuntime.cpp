#include "platform/flash/RuffleRuntime.h"

#include "platform/Error.h"
#include "platform/flash/HostPage.h"
#include "platform/flash/RuffleEngine.h"
#include "platform/flash/TrueTypeFont.h"
#include "platform/os/ProgramFolder.h"
#include "swf/ShellMovie.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace qv::flash {

namespace {

QString &ruffleFolderSetting() {
    static QString folder;
    return folder;
}

QWebEngineProfile *&profileInstance() {
    static QWebEngineProfile *profile = nullptr;
    return profile;
}

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The engine files are large and never change during a run: read them once.
QByteArray cachedFile(const QString &path) {
    static QHash<QString, QByteArray> cache;
    const auto it = cache.constFind(path);
    if (it != cache.constEnd())
        return it.value();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    cache.insert(path, bytes);
    return bytes;
}

// WenQuanYi Micro Hei draws Latin letters and digits as well; Droid Sans Fallback has none and the engine
// does not fall back glyph by glyph.
const TrueTypeFont *cjkFont() {
    static const std::optional<TrueTypeFont> font = []() -> std::optional<TrueTypeFont> {
        for (const char *path : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                 "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}) {
            QFile file(QString::fromLatin1(path));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            try {
                return TrueTypeFont::fromFileBytes(file.readAll());
            } catch (const Error &) {
            }
        }
        return std::nullopt;
    }();
    return font ? &*font : nullptr;
}

QByteArray cachedShell(const QString &key) {
    static QHash<QString, QByteArray> cache;
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,4})x(\\d{1,4})_(\\d{1,5})_([0-9a-f]{6})\\.swf$"));
    const auto match = form.match(key);
    if (!match.hasMatch())
        return {};
    const int width = match.captured(1).toInt(), height = match.captured(2).toInt();
    const double rate = match.captured(3).toInt() / 100.0;
    if (width < 1 || height < 1 || rate <= 0 || rate > 255)
        return {};
    const QByteArray bytes = qv::swf::shellMovie(width, height, rate, match.captured(4).toUInt(nullptr, 16));
    cache.insert(key, bytes);
    return bytes;
}

QStringList &withheldFiles() {
    static QStringList names;
    return names;
}

QString programFile(const QString &relative) {
    const QString root = QFileInfo(qv::os::programFolder()).canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QString wanted = QDir::cleanPath(root + QLatin1Char('/') + relative);
    const QString canonical = QFileInfo(wanted).canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(withSlash(root)) || !QFileInfo(canonical).isFile())
        return {};
    for (const QString &name : withheldFiles()) {
        if (canonical == QFileInfo(root + QLatin1Char('/') + name).canonicalFilePath())
            return {};
    }
    return canonical;
}

QByteArray mimeFor(const QString &name) {
    if (name.endsWith(QLatin1String(".wasm")))
        return "application/wasm";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript";
    if (name.endsWith(QLatin1String(".swf")))
        return "application/x-shockwave-flash";
    if (name.endsWith(QLatin1String(".html")))
        return "text/html";
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
}

// A program file as it is served: no further than it was long when its request came, so that a file growing
// meanwhile is cut off there. Read without a buffer of its own, so that its position is the file's.
class ServedFile : public QFile {
public:
    using QFile::QFile;
    bool openForServing() {
        if (!open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        m_end = QFile::size();
        return true;
    }
    qint64 size() const override { return m_end; }
    bool atEnd() const override { return pos() >= m_end; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        return QFile::readData(data, qMax<qint64>(0, qMin(maxSize, m_end - pos())));
    }

private:
    qint64 m_end = 0;
};

class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override {
        const QUrl url = job->requestUrl();
        if (job->requestMethod() != "GET" || url.host() != QLatin1String("app")) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = url.path(QUrl::FullyDecoded);
        QByteArray bytes;
        QString name = path;
        bool found = false;
        if (path == QLatin1String("/host.html") || path == QLatin1String("/probe.html")) {
            bytes = (path == QLatin1String("/host.html") ? hostPage() : probePage()).toUtf8();
            found = true;
        } else if (path.startsWith(QLatin1String("/host/"))) {
            bytes = hostFile(path.mid(6));
            found = !bytes.isEmpty();
        } else if (path == QLatin1String("/qwebchannel.js")) {
            bytes = cachedFile(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
            found = !bytes.isEmpty();
        } else if (path.startsWith(QLatin1String("/ruffle/"))) {
            const QString file = path.mid(8);
            if (!file.isEmpty() && !file.contains(QLatin1Char('/')) && !file.startsWith(QLatin1Char('.'))) {
                bytes = cachedFile(ruffleFolder() + file);
                found = !bytes.isEmpty();
            }
        } else if (path == QLatin1String("/font/cjk.ttf")) {
            bytes = cjkFontBytes();
            found = !bytes.isEmpty();
        } else if (path.startsWith(QLatin1String("/shell/"))) {
            bytes = cachedShell(path.mid(7));
            found = !bytes.isEmpty();
        } else if (path.startsWith(QLatin1String("/files/"))) {
            // The engine reads the file from its own thread as it needs it.
            const QString file = programFile(path.mid(7));
            auto *in = new ServedFile(file, job);
            if (file.isEmpty() || !in->openForServing()) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            // Whatever the file has become since its movie was set: the engine would hold all of it. The page
            // is told why, as an empty answer of a type of its own.
            if (in->size() > RuffleEngine::kMaxMovieBytes) {
                job->reply(kOverBoundType, new QBuffer(job));
                return;
            }
            job->reply(mimeFor(name), in);
            return;
        }
        if (!found) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(bytes);
        job->reply(mimeFor(name), buffer);
    }
};

// Movies reach nothing beyond the program's own scheme.
class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String(kScheme) && scheme != QLatin1String("data") &&
            scheme != QLatin1String("blob"))
            info.block(true);
    }
};

} // namespace

void registerUrlScheme() {
    if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty())
        return;
    // Every page of the program is one site: one renderer process holds the engine once for all controls.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--process-per-site"))
        flags += " --process-per-site";
    // The engine's 14 MB of WebAssembly, compiled up front on V8's worker threads, left the renderer's malloc
    // heap with some 100 MB of freed fragments. Compiled on the page's thread, each function when first
    // called, only what the movies use is compiled and little is left behind (no worker tasks with the
    // asynchronous compile leaves it hanging, so both flags go together). A flag list the user gave wins.
    if (!flags.contains("--js-flags"))
        flags += " --js-flags=--wasm-lazy-compilation,--no-wasm-async-compilation,"
                 "--wasm-num-compilation-tasks=0";
    // The audio service in the browser process instead of a helper process of its own.
    if (!flags.contains("--disable-features"))
        flags += " --disable-features=AudioServiceOutOfProcess";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // For the web engine's processes, started later: glibc raises its mmap threshold to the largest block
    // freed (the engine's file, 14 MB), and the large short-lived blocks of loading a movie then stay in the
    // heap as fragments. With a fixed threshold they go back to the system.
    if (!qEnvironmentVariableIsSet("GLIBC_TUNABLES"))
        qputenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=4194304");
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void initializeEngine() {
    if (profileInstance())
        return;
    if (QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty())
        throw Error(QStringLiteral("Flash engine: the URL scheme was not registered before the application"));
    auto *profile = new QWebEngineProfile(QCoreApplication::instance()); // off the record: nothing on disk
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setUrlRequestInterceptor(new Interceptor(profile));
    profile->installUrlSchemeHandler(kScheme, new SchemeHandler(profile));
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    profileInstance() = profile;
}

QWebEngineProfile *engineProfile() {
    initializeEngine();
    return profileInstance();
}

QString ruffleFolder() {
    const QString folder = ruffleFolderSetting();
    return withSlash(folder.isEmpty() ? qv::os::programFolder() + QStringLiteral("ruffle/") : folder);
}

void setRuffleFolder(const QString &folder) {
    ruffleFolderSetting() = folder;
}

void setWithheldFiles(const QStringList &names) {
    withheldFiles() = names;
}

QByteArray cjkFontBytes() {
    const TrueTypeFont *font = cjkFont();
    return font ? font->bytes() : QByteArray();
}

QString cjkFontFamily() {
    const TrueTypeFont *font = cjkFont();
    return font ? font->family() : QString();
}

QString movieUrl(const QString &absoluteFile) {
    const QString root = QFileInfo(qv::os::programFolder()).canonicalFilePath();
    const QString file = QFileInfo(absoluteFile).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(withSlash(root)))
        return {};
    QStringList parts = file.mid(root.size() + 1).split(QLatin1Char('/'));
    for (QString &part : parts)
        part = QString::fromLatin1(QUrl::toPercentEncoding(part));
    return QStringLiteral("%1/files/%2").arg(QLatin1String(kOrigin), parts.join(QLatin1Char('/')));
}

QString shellUrl(int width, int height, double frameRate, quint32 background) {
    return QStringLiteral("%1/shell/%2x%3_%4_%5.swf")
        .arg(QLatin1String(kOrigin))
        .arg(width)
        .arg(height)
        .arg(qRound(frameRate * 100))
        .arg(background & 0xffffff, 6, 16, QLatin1Char('0'));
}

} // namespace qv::flash
