// quorvane-update-service --content <folder> --settings <installation.ini> --signing-key <pem> [--port N]
//                         [--log <file>] [--bad <mode>] [--version-reply <text>] [--raw-reply <file>]
// The update web service for the sample and the tests: SOAP 1.1 on 127.0.0.1 at /Service.asmx, answering
// NewGetVersionNO and UpdateData from a folder of update content whose manifest it signs, and serving the
// files under /download/. --bad makes it answer badly; see usage().

#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "platform/Error.h"
#include "update/UpdateManifest.h"

#include <httplib.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// Printed on any command-line error; it also describes the content layout and the --bad modes that
// Service acts on.
const char Usage[] =
    "usage: quorvane-update-service --content <folder> --settings <installation.ini> --signing-key <pem>\n"
    "         [--port N] [--log <file>] [--bad <mode>] [--version-reply <text>] [--raw-reply <file>]\n"
    "  <folder>/update.json: {\"module\", \"version\", \"fromVersions\": [...], \"sql\": [...], \"notes\": "
    "[...]}\n"
    "  <folder>/files/: the files of the update, by their names relative to the program folder\n"
    "  --bad: fault | http500 | hang (SOAP never answered) | endless-soap (SOAP replies never end) | drop\n"
    "         (files cut off half-way) | slow (files trickle) | endless (files never end) | redirect (files\n"
    "         answered by a redirect that carries their bytes) | bad-signature | bad-name (a file named\n"
    "         ../escape.txt)\n"
    "  Prints \"listening on http://127.0.0.1:<port>\" once it accepts requests.\n";

// The SOAP 1.1 envelope namespace, used for both faults and replies.
const QString SoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

[[noreturn]] void fail(const QString &text) {
    throw qv::Error(text);
}

// Any failure to open throws qv::Error with the path and Qt's reason.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

// The update as read from the --content folder. It is loaded once at start-up and only read
// afterwards, so request threads share it without locking.
struct Content {
    QString module;
    QString version;
    QStringList fromVersions;
    QStringList sql;
    QStringList notes;
    QStringList files; // relative names, "/" between folders
    // Absolute path of the files folder; each name in files is relative to it.
    QString filesRoot;
};

// Missing arrays read as empty lists and non-string entries as empty strings; only module and
// version are required. Files are gathered recursively and sorted, so the listing and manifest
// order do not depend on directory order.
Content loadContent(const QString &folder) {
    const QJsonDocument doc = QJsonDocument::fromJson(readFile(folder + QStringLiteral("/update.json")));
    if (!doc.isObject())
        fail(QStringLiteral("%1/update.json is not a JSON object").arg(folder));
    const QJsonObject o = doc.object();
    const auto list = [&](const char *key) {
        QStringList out;
        for (const QJsonValue &v : o.value(QLatin1String(key)).toArray())
            out << v.toString();
        return out;
    };
    Content c;
    c.module = o.value(QLatin1String("module")).toString();
    c.version = o.value(QLatin1String("version")).toString();
    c.fromVersions = list("fromVersions");
    c.sql = list("sql");
    c.notes = list("notes");
    c.filesRoot = QDir(folder + QStringLiteral("/files")).absolutePath();
    QDirIterator it(c.filesRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        c.files << QDir(c.filesRoot).relativeFilePath(it.next());
    c.files.sort();
    if (c.module.isEmpty() || c.version.isEmpty())
        fail(QStringLiteral("%1/update.json lacks module or version").arg(folder));
    return c;
}

// The PEM is passed through as bytes; it is parsed only when a signature is made.
QByteArray readKeyPem(const QString &path) {
    return readFile(path);
}

// A key that is not the publisher's, for the bad-signature answer.
QByteArray otherKeyPem() {
    // A freshly generated Ed25519 key, encoded as unencrypted PEM; it differs from the key given
    // by --signing-key.
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX *)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY *raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
        fail(QStringLiteral("Unable to make an Ed25519 key"));
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> key(raw, &EVP_PKEY_free);
    std::unique_ptr<BIO, void (*)(BIO *)> bio(BIO_new(BIO_s_mem()), &BIO_free_all);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail(QStringLiteral("Unable to encode a key"));
    char *data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into a QByteArray
    // before the BIO is freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

struct Options {
    QString content;
    QString settings;
    QString signingKey;
    QString log;
    QString bad;
    QString versionReply;
    // Tells an empty --version-reply apart from the option being absent, since an empty text is
    // itself a reply to send.
    bool hasVersionReply = false;
    QString rawReply;
    // 0 asks main to bind any free port.
    int port = 0;
};

// Answers the SOAP route and the download route. Handlers run on httplib's worker threads, so the
// state they share is read-only apart from the log file behind m_logMutex and the atomic stopping
// flag.
class Service {
public:
    Service(Options options, Content content, QString signingText, QString ns, QByteArray keyPem)
        : m_options(std::move(options)), m_content(std::move(content)), m_signingText(std::move(signingText)),
          m_ns(std::move(ns)), m_keyPem(std::move(keyPem)) {
        // In bad-signature mode the key is replaced for the whole run, so every signature served
        // is made with a key other than the one in --signing-key.
        if (m_options.bad == QLatin1String("bad-signature"))
            m_keyPem = otherKeyPem();
        // The raw reply is read once; when it is not empty, it is sent for every SOAP request that
        // an earlier --bad mode has not already answered.
        if (!m_options.rawReply.isEmpty())
            m_rawReply = readFile(m_options.rawReply);
    }

    // Both handlers log the request before answering, so the log also holds requests that then
    // fault or hang. The download pattern captures everything after /download/ as matches[1].
    void install(httplib::Server &server) {
        server.Post("/Service.asmx", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            soap(req, res);
        });
        server.Get(R"(/download/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            download(req, res);
        });
    }

    // main sets this once the server stops listening; the hang, slow and endless loops check it so
    // their threads can return.
    std::atomic<bool> stopping{false};

private:
    // One JSON line per request: what the client sent, for the tests of the wire form.
    void record(const httplib::Request &req) {
        // Logging is off when --log is empty.
        if (m_options.log.isEmpty())
            return;
        QJsonArray headers;
        for (const auto &[name, value] : req.headers)
            headers.append(QJsonArray{QString::fromStdString(name), QString::fromStdString(value)});
        const QJsonObject line{{QStringLiteral("method"), QString::fromStdString(req.method)},
                               {QStringLiteral("path"), QString::fromStdString(req.path)},
                               {QStringLiteral("headers"), headers},
                               {QStringLiteral("body"), QString::fromUtf8(req.body)}};
        // The lock keeps the lines of concurrent requests whole, one per line; the file is
        // reopened in append mode for each request.
        const QMutexLocker lock(&m_logMutex);
        QFile file(m_options.log);
        if (file.open(QIODevice::Append))
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }

    // Writes a SOAP 1.1 Fault with code soap:Server and HTTP status 500; writeEndDocument closes
    // the three open elements.
    static void fault(httplib::Response &res, const QString &text) {
        QByteArray out;
        QXmlStreamWriter w(&out);
        w.writeStartDocument();
        w.writeNamespace(SoapNs, QStringLiteral("soap"));
        w.writeStartElement(SoapNs, QStringLiteral("Envelope"));
        w.writeStartElement(SoapNs, QStringLiteral("Body"));
        w.writeStartElement(SoapNs, QStringLiteral("Fault"));
        w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:Server"));
        w.writeTextElement(QStringLiteral("faultstring"), text);
        w.writeEndDocument();
        res.status = 500;
        res.set_content(out.constData(), static_cast<size_t>(out.size()), "text/xml; charset=utf-8");
    }

    // The operation element of the body and its children by name.
    static bool readRequest(const QByteArray &body, QString &operation, QHash<QString, QString> &values) {
        // Depth counts open elements: 1 is the Envelope, 2 the Body, 3 the operation and 4 its
        // parameters.
        QXmlStreamReader r(body);
        int depth = 0;
        while (!r.atEnd()) {
            r.readNext();
            // A request that carries a document type declaration is refused as unreadable.
            if (r.tokenType() == QXmlStreamReader::DTD)
                return false;
            if (r.isStartElement()) {
                ++depth;
                // readElementText consumes the parameter's end element, so depth is lowered right
                // there instead of by the end-element branch; a later parameter with the same name
                // replaces an earlier one.
                if (depth == 3)
                    operation = r.name().toString();
                else if (depth == 4)
                    values.insert(r.name().toString(), r.readElementText()), --depth;
            } else if (r.isEndElement()) {
                --depth;
            }
        }
        // Fails on malformed XML, or when no element reached depth 3.
        return !r.hasError() && !operation.isEmpty();
    }

    // The --bad modes are checked first, in this order, and answer before the body is read; after
    // them comes the raw reply, and only then the real operations.
    void soap(const httplib::Request &req, httplib::Response &res) {
        if (m_options.bad == QLatin1String("hang")) {
            // Waits at most 36000 times 100 ms, which is one hour, and then returns without
            // setting a reply; stopping ends the wait early.
            for (int i = 0; i < 36000 && !stopping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return;
        }
        if (m_options.bad == QLatin1String("http500")) {
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            return;
        }
        if (m_options.bad == QLatin1String("fault"))
            return fault(res, QStringLiteral("Server was unable to process request."));
        if (m_options.bad == QLatin1String("endless-soap"))
            return endlessSoap(res);
        if (!m_rawReply.isEmpty()) {
            res.set_content(m_rawReply.constData(), static_cast<size_t>(m_rawReply.size()),
                            "text/xml; charset=utf-8");
            return;
        }
        QString operation;
        QHash<QString, QString> values;
        if (!readRequest(QByteArray::fromStdString(req.body), operation, values))
            return fault(res, QStringLiteral("The request cannot be read."));
        const QString expectedAction = QLatin1Char('"') + m_ns + operation + QLatin1Char('"');
        if (QString::fromStdString(req.get_header_value("SOAPAction")) != expectedAction)
            return fault(res, QStringLiteral("Unknown SOAPAction."));
        if (operation == QLatin1String("NewGetVersionNO"))
            return respond(res, operation, escapeText(versionReply(values.value(QStringLiteral("mod")))));
        if (operation == QLatin1String("UpdateData"))
            return updateData(req, res, values);
        fault(res, QStringLiteral("Unknown operation %1.").arg(operation));
    }

    // A well-formed reply whose result text never ends.
    void endlessSoap(httplib::Response &res) {
        // The head, up to the opening result element, goes out only with the first chunk. Every
        // call then adds 64 KiB of '9', so the result never closes, and the reply ends only when
        // stopping is set or the client leaves.
        res.set_chunked_content_provider(
            "text/xml; charset=utf-8", [this](size_t offset, httplib::DataSink &sink) {
                if (stopping)
                    return false;
                if (offset == 0) {
                    const std::string head =
                        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                                       "xmlns:soap=\"%1\"><soap:Body><NewGetVersionNOResponse "
                                       "xmlns=\"%2\"><NewGetVersionNOResult>")
                            .arg(SoapNs, m_ns.toHtmlEscaped())
                            .toStdString();
                    sink.write(head.data(), head.size());
                }
                static const std::string block(64 * 1024, '9');
                sink.write(block.data(), block.size());
                return true;
            });
    }

    // Answers the version, a '|' and the module for the content's module, and "0|" plus the asked
    // module for any other; with version "2.0", an unknown module "x" gets "0|x". --version-reply
    // overrides both.
    QString versionReply(const QString &module) const {
        if (m_options.hasVersionReply)
            return m_options.versionReply;
        if (module != m_content.module)
            return QStringLiteral("0|") + module;
        return m_content.version + QLatin1Char('|') + m_content.module;
    }

    static QString escapeText(const QString &text) { return text.toHtmlEscaped(); }

    // resultMarkup is inserted unescaped, so callers pass either escaped text or element markup;
    // the namespace is escaped because it sits in an attribute.
    void respond(httplib::Response &res, const QString &operation, const QString &resultMarkup) {
        const QString body =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"%1\"><soap:Body>"
                "<%2Response xmlns=\"%3\"><%2Result>%4</%2Result></%2Response></soap:Body>"
                "</soap:Envelope>")
                .arg(SoapNs, operation, m_ns.toHtmlEscaped(), resultMarkup);
        const QByteArray out = body.toUtf8();
        res.set_content(out.constData(), static_cast<size_t>(out.size()), "text/xml; charset=utf-8");
    }

    // The key is compared with Md5Chain over the signing text, the module and a version. It tries
    // first the version as the client sent it and then the content's own spelling of the same
    // number, so a key made with "1" or with "1.0" works when the content offers "1.0".
    bool keyMatches(const QString &key, const QString &versionNo) const {
        QStringList candidates{versionNo};
        const QString named = offeredFrom(versionNo);
        if (!named.isEmpty())
            candidates << named;
        for (const QString &v : candidates)
            if (TKelv::Md5Chain(m_signingText, m_content.module, v) == key)
                return true;
        return false;
    }

    // The from-version of the content, as the content spells it, that equals the asked one as a number; empty
    // when the content names none. Never the newest: a bank at the new version would run the statements a
    // second time.
    QString offeredFrom(const QString &asked) const {
        // Versions compare as numbers with exact equality: with version "2.0" and fromVersions
        // ["1.0"], an asked "1" returns "1.0", "2.0" or "3" returns empty, and "x" returns empty
        // because it is not a number.
        bool ok = false;
        const double number = asked.trimmed().toDouble(&ok);
        bool newestOk = false;
        const double newest = m_content.version.toDouble(&newestOk);
        if (!ok || !newestOk || number >= newest)
            return {};
        for (const QString &v : m_content.fromVersions) {
            bool named = false;
            if (v.toDouble(&named) == number && named)
                return v;
        }
        return {};
    }

    // Built from the Host header so that download links point at the address and port the client
    // used.
    QString baseUrl(const httplib::Request &req) const {
        return QStringLiteral("http://") + QString::fromStdString(req.get_header_value("Host"));
    }

    // Percent-encodes the name but keeps '/', so "data/notice.txt" stays as it is while a space
    // becomes %20.
    static QString urlPath(const QString &name) {
        return QString::fromLatin1(QUrl::toPercentEncoding(name, "/"));
    }

    // Lists each content file with its listed name, its size on disk and its SHA-256, in the
    // sorted order of files.
    QByteArray manifestJson(const QString &fromVersion) const {
        qv::update::UpdateManifest m;
        m.module = m_content.module;
        m.fromVersion = fromVersion;
        m.version = m_content.version;
        m.sql = m_content.sql;
        for (const QString &name : m_content.files) {
            const QString path = m_content.filesRoot + QLatin1Char('/') + name;
            m.files.append({listedName(name), QFileInfo(path).size(), qv::update::fileSha256(path)});
        }
        return m.toJson();
    }

    // In bad-name mode only the first file's name is changed, in both the manifest and the list,
    // while its download URL keeps the real name.
    QString listedName(const QString &name) const {
        if (m_options.bad == QLatin1String("bad-name") && name == m_content.files.value(0))
            return QStringLiteral("../escape.txt");
        return name;
    }

    // The checks run in order: the module, then the request key, then whether an update is offered
    // from the asked version; each failure gives a SOAP fault.
    void updateData(const httplib::Request &req, httplib::Response &res,
                    const QHash<QString, QString> &values) {
        const QString module = values.value(QStringLiteral("modelEn"));
        const QString versionNo = values.value(QStringLiteral("versionNo"));
        if (module != m_content.module)
            return fault(res, QStringLiteral("No update for this subject."));
        if (!keyMatches(values.value(QStringLiteral("key")), versionNo))
            return fault(res, QStringLiteral("The request key is wrong."));
        const QString from = offeredFrom(versionNo);
        if (from.isEmpty())
            return fault(res, QStringLiteral("No update from version %1.").arg(versionNo));

        const QString base = baseUrl(req) + QStringLiteral("/download/");
        // The from-version is carried as a query on the manifest and signature links, so download
        // can rebuild the manifest for that version.
        const QString query = QStringLiteral("?from=") + QString::fromLatin1(QUrl::toPercentEncoding(from));
        QString markup;
        // Written with QXmlStreamWriter into a string without a document start, so the result is
        // escaped element markup with no XML declaration, ready to sit inside the result element.
        QXmlStreamWriter w(&markup);
        w.writeStartElement(QStringLiteral("downList"));
        w.writeStartElement(QStringLiteral("files"));
        const auto item = [&](const QString &name, const QString &url) {
            w.writeStartElement(QStringLiteral("file"));
            w.writeAttribute(QStringLiteral("name"), name);
            w.writeCharacters(url);
            w.writeEndElement();
        };
        // Content files come first; the manifest and its signature are the last two entries.
        for (const QString &name : m_content.files)
            item(listedName(name), base + urlPath(name));
        item(qv::update::UpdateManifest::jsonName(), base + qv::update::UpdateManifest::jsonName() + query);
        item(qv::update::UpdateManifest::signatureName(),
             base + qv::update::UpdateManifest::signatureName() + query);
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("sqls"));
        for (const QString &sql : m_content.sql)
            w.writeTextElement(QStringLiteral("sql"), sql);
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("version"));
        w.writeAttribute(QStringLiteral("name"), m_content.version);
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("notes"));
        for (const QString &note : m_content.notes)
            w.writeTextElement(QStringLiteral("note"), note);
        w.writeEndElement();
        w.writeEndElement();
        respond(res, QStringLiteral("UpdateData"), markup);
    }

    // matches[1] is everything after /download/, percent-decoded back into the name that the list
    // used.
    void download(const httplib::Request &req, httplib::Response &res) {
        const QString name = QUrl::fromPercentEncoding(QByteArray::fromStdString(req.matches[1].str()));
        // A manifest only for an update the content offers: a signed one for any other version would vouch
        // for an update that was never offered from it.
        const bool isManifest = name == qv::update::UpdateManifest::jsonName() ||
                                name == qv::update::UpdateManifest::signatureName();
        const QString from =
            isManifest ? offeredFrom(QString::fromStdString(req.get_param_value("from"))) : QString();
        // A manifest or signature request whose from parameter names no offered version gets 404.
        if (isManifest && from.isEmpty()) {
            res.status = 404;
            return;
        }
        QByteArray body;
        if (name == qv::update::UpdateManifest::jsonName()) {
            body = manifestJson(from);
        } else if (name == qv::update::UpdateManifest::signatureName()) {
            // The signature covers the manifest JSON as manifestJson builds it for this
            // from-version, and is made with m_keyPem.
            body = qv::update::signManifest(manifestJson(from), m_keyPem);
        } else {
            // Only names in the content list are served, so a path such as "../x", or the bad-name
            // "../escape.txt", gets 404 instead of a file outside filesRoot.
            if (!m_content.files.contains(name)) {
                res.status = 404;
                return;
            }
            body = readFile(m_content.filesRoot + QLatin1Char('/') + name);
            // A client that took the body of a redirect for the file would find it the signed one.
            if (m_options.bad == QLatin1String("redirect") && !req.has_param("direct")) {
                res.set_redirect(req.path + "?direct=1", 302);
                res.set_content(body.constData(), static_cast<size_t>(body.size()),
                                "application/octet-stream");
                return;
            }
            badBody(res, body);
            return;
        }
        res.set_content(body.constData(), static_cast<size_t>(body.size()), "application/octet-stream");
    }

    // The bad answers of a content file.
    void badBody(httplib::Response &res, const QByteArray &body) {
        // The bytes are shared by pointer so the content providers, which httplib calls after this
        // returns, still own them.
        const auto data = std::make_shared<QByteArray>(body);
        const std::string type = "application/octet-stream";
        if (m_options.bad == QLatin1String("drop")) {
            // The full length is announced, but only the first half is sent: for 10 bytes, the
            // call at offset 0 writes 5 and the call at offset 5 returns false, which ends the
            // connection.
            res.set_content_provider(static_cast<size_t>(data->size()), type,
                                     [data](size_t offset, size_t, httplib::DataSink &sink) {
                                         const size_t half = static_cast<size_t>(data->size()) / 2;
                                         if (offset >= half)
                                             return false; // the connection goes before the rest
                                         sink.write(data->constData() + offset, half - offset);
                                         return true;
                                     });
        } else if (m_options.bad == QLatin1String("slow")) {
            // Sends one byte every 500 ms, so a 10-byte file takes about five seconds; the offset
            // advances by what was written.
            res.set_content_provider(static_cast<size_t>(data->size()), type,
                                     [this, data](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (stopping)
                                             return false;
                                         std::this_thread::sleep_for(std::chrono::milliseconds(500));
                                         sink.write(data->constData() + offset, 1);
                                         return true;
                                     });
        } else if (m_options.bad == QLatin1String("endless")) {
            // Chunked, with no announced length: 4 KiB of 'x' per call with a 1 ms pause, until
            // stopping is set or the client leaves.
            res.set_chunked_content_provider(type, [this](size_t, httplib::DataSink &sink) {
                if (stopping)
                    return false;
                static const std::string block(4096, 'x');
                sink.write(block.data(), block.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return true;
            });
        } else {
            // Every other mode, redirect included, sends the file whole.
            res.set_content(data->constData(), static_cast<size_t>(data->size()), type);
        }
    }

    Options m_options;
    Content m_content;
    QString m_signingText;
    QString m_ns;
    QByteArray m_keyPem;
    QByteArray m_rawReply;
    QMutex m_logMutex;
};

// Every option takes a value, and positional arguments are refused with the usage text.
Options parse(const QStringList &arguments) {
    QCommandLineParser p;
    const QCommandLineOption content(QStringLiteral("content"), QStringLiteral("update folder"),
                                     QStringLiteral("folder"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("installation.ini"),
                                      QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("signing-key"), QStringLiteral("PEM"),
                                 QStringLiteral("file"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("port, 0 = any"),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("request log"),
                                 QStringLiteral("file"));
    const QCommandLineOption bad(QStringLiteral("bad"), QStringLiteral("bad answer"), QStringLiteral("mode"));
    const QCommandLineOption versionReply(QStringLiteral("version-reply"),
                                          QStringLiteral("NewGetVersionNO text"), QStringLiteral("text"));
    const QCommandLineOption rawReply(QStringLiteral("raw-reply"), QStringLiteral("whole SOAP reply"),
                                      QStringLiteral("file"));
    for (const auto *o : {&content, &settings, &key, &port, &log, &bad, &versionReply, &rawReply})
        p.addOption(*o);
    if (!p.parse(arguments) || !p.positionalArguments().isEmpty())
        fail(p.errorText() + QLatin1Char('\n') + QLatin1String(Usage));
    Options o;
    o.content = p.value(content);
    o.settings = p.value(settings);
    o.signingKey = p.value(key);
    o.log = p.value(log);
    o.bad = p.value(bad);
    o.hasVersionReply = p.isSet(versionReply);
    o.versionReply = p.value(versionReply);
    o.rawReply = p.value(rawReply);
    bool ok = false;
    // The port must be a whole number from 0 to 65535; 0 lets main take any free port.
    o.port = p.value(port).toInt(&ok);
    if (!ok || o.port < 0 || o.port > 65535)
        fail(QStringLiteral("--port must be a port number"));
    // The empty string stands for no --bad, since value() of an unset option is empty.
    static const QStringList modes{QString(),
                                   QStringLiteral("fault"),
                                   QStringLiteral("http500"),
                                   QStringLiteral("hang"),
                                   QStringLiteral("endless-soap"),
                                   QStringLiteral("drop"),
                                   QStringLiteral("slow"),
                                   QStringLiteral("endless"),
                                   QStringLiteral("redirect"),
                                   QStringLiteral("bad-signature"),
                                   QStringLiteral("bad-name")};
    if (!modes.contains(o.bad))
        fail(QStringLiteral("unknown --bad mode \"%1\"\n").arg(o.bad) + QLatin1String(Usage));
    // content, settings and signing-key are required; if any is missing, the usage text is
    // printed.
    if (o.content.isEmpty() || o.settings.isEmpty() || o.signingKey.isEmpty())
        fail(QLatin1String(Usage));
    return o;
}

} // namespace

// The installation settings supply the signing text used to check request keys, and the namespace
// used in SOAPAction and in replies.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    try {
        const Options options = parse(app.arguments());
        const InstallationSettings settings = InstallationSettings::readFrom(options.settings);
        Service service(options, loadContent(options.content), settings.signingText, settings.updateNamespace,
                        readKeyPem(options.signingKey));
        httplib::Server server;
        service.install(server);
        const int port = options.port == 0
                             ? server.bind_to_any_port("127.0.0.1")
                             : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
        if (port <= 0)
            fail(QStringLiteral("Cannot listen on 127.0.0.1:%1").arg(options.port));
        // Flushed at once, because stdout to a pipe is buffered and a caller waits for this line
        // to learn the port.
        std::printf("listening on http://127.0.0.1:%d\n", port);
        std::fflush(stdout);
        // Blocks while serving requests until the server stops; stopping is set afterwards so any
        // handler still looping can return.
        server.listen_after_bind();
        service.stopping = true;
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvane-update-service: %s\n", e.what());
        return 1;
    }
}
