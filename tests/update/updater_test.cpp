#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "engine/dbModel.h"
#include "platform/os/AtomicFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTesting.h"
#include "tests/support/TestBank.h"
#include "tests/update/ServiceProcess.h"
#include "update/Service.h"
#include "update/UpdateJournal.h"
#include "update/UpdateManifest.h"
#include "update/update.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/capability.h>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace uitest = qv::ui::testing;

namespace {

// The download limits the updater ships with, taken before the fixture shortens them for its tests.
qv::net::Limits shippedDownloadLimits;

// Each row of a table names its case.
const auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Written into the installation settings as the signing text. expectReasonLogged checks that
// neither this text nor the key chained from it ever reaches the log or the warnings.
const QString SigningText = QStringLiteral("ABCDEFGHIJKLMNOPQ");
// The module name in the bank's user row and in every manifest. It is also the middle part of the
// key that Md5Chain builds for the request, so its non-ASCII characters travel through the bank,
// the JSON and the SOAP body.
const QString Km = QStringLiteral("中文Excel 2003");

// pem is the private key in PEM form, handed to signManifest. publicHex is the raw public key as
// hex digits, written into the settings as the key the updater verifies with.
struct KeyPair {
    QByteArray pem;
    QString publicHex;
};

// Makes a new key pair with OpenSSL's EVP API: it generates an Ed25519 key, writes the private key
// as PEM into a memory BIO, copies that text out, and then reads the raw public key.
KeyPair makeKey() {
    EVP_PKEY *key = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // BIO_get_mem_data only points into memory that the BIO owns; QByteArray(data, length) copies
    // it, so the PEM survives the BIO_free below.
    KeyPair pair{QByteArray(data, static_cast<int>(length)), {}};
    // An Ed25519 public key is 32 bytes, so raw fits it exactly and publicHex comes out as 64 hex
    // digits.
    unsigned char raw[32];
    size_t rawLength = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &rawLength);
    pair.publicHex = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(raw), 32).toHex());
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pair;
}

// The warnings of the updater's logging category, which every failure reaches whether or not a log is kept.
QStringList categoryWarnings;
// The handler that was in place before SetUp. recordUpdateWarnings passes every message on to it,
// and TearDown installs it again.
QtMessageHandler previousHandler = nullptr;

// Keeps only warnings whose category is the updater's, matched by exact name, and then forwards
// every message of any type. The test's output therefore stays as it was while categoryWarnings
// collects what expectReasonLogged and the log tests look for.
void recordUpdateWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && context.category && qstrcmp(context.category, "quorvane.update") == 0)
        categoryWarnings.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// toHtmlEscaped turns &, <, > and the double quote into entities. That covers both element text
// and the double-quoted name attributes that publish writes.
QString xmlEscape(const QString &text) {
    return QString(text).toHtmlEscaped();
}

// How the test service answers a file. Stall: its first ten bytes, then nothing until the server stops.
enum class Serve { Normal, DropMidFile, Slow, Stall };

// The update service and its file host on 127.0.0.1, answering from what the test put in it.
class UpdateServer {
public:
    // The routes are registered before the port is bound, and listening happens on a thread of its
    // own. The test thread stays free to run the Qt event loop of the updater while requests are
    // served.
    UpdateServer() {
        // Records each SOAP body before answering. While m_soapStatus is not 200, every call gets
        // that status with a plain body, and the updater reports the service as unreachable.
        m_server.Post("/Service.asmx", [this](const httplib::Request &req, httplib::Response &res) {
            const std::string action = req.get_header_value("SOAPAction");
            std::lock_guard lock(m_mutex);
            m_soapBodies.append(QString::fromStdString(req.body));
            if (m_soapStatus != 200) {
                res.status = m_soapStatus;
                res.set_content("down", "text/plain");
                return;
            }
            // The SOAPAction header alone picks the operation. An action naming NewGetVersionNO
            // always gets 3.0|x; any other action is answered as UpdateData with the reply set by
            // setReply.
            const bool version = action.find("NewGetVersionNO") != std::string::npos;
            const QString op = version ? QStringLiteral("NewGetVersionNO") : QStringLiteral("UpdateData");
            // The downList reply is escaped because it goes inside the Result element as text, not
            // as child elements.
            const QString result = version ? QStringLiteral("3.0|x") : xmlEscape(m_reply);
            const QString envelope =
                QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><%1Response "
                    "xmlns=\"http://tempuri.org/\"><%1Result>%2</%1Result></%1Response></soap:Body>"
                    "</soap:Envelope>")
                    .arg(op, result);
            res.set_content(envelope.toStdString(), "text/xml; charset=utf-8");
        });
        // The updater receives each file URL with the name percent-encoded (data/main.swf becomes
        // data%2Fmain.swf), while m_files keys names unencoded. The lookup matches because httplib
        // decodes the path before the route's pattern sees it.
        m_server.Get(R"(/files/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
            const QString name = QString::fromStdString(req.matches[1]);
            std::lock_guard lock(m_mutex);
            m_gets.append(name);
            // For each GET, four request headers are kept in a map, with an empty value for a
            // header that is absent. DownloadsCarryTheClientsSettingsAndTheRunsCookies reads them
            // in request order.
            QMap<QString, QString> headers;
            for (const char *header : {"Accept", "Content-Type", "User-Agent", "Cookie"})
                headers.insert(QString::fromLatin1(header),
                               QString::fromStdString(req.get_header_value(header)));
            m_getHeaders.append(headers);
            // Set before the 404 check, so every answer to the manifest's name carries the session
            // cookie, even when no manifest is published.
            if (name == qv::update::UpdateManifest::jsonName())
                res.set_header("Set-Cookie", "session=s1; Path=/");
            // An unknown name gets status 404 with an empty body; the FileMissingOnServer row
            // expects the run to log it as HTTP status 404.
            if (!m_files.contains(name)) {
                res.status = 404;
                return;
            }
            // The serving mode defaults to Normal for a name published without one.
            const std::string body = m_files.value(name).toStdString();
            const Serve how = m_serve.value(name, Serve::Normal);
            if (how == Serve::Normal) {
                res.set_content(body, "application/octet-stream");
            } else if (how == Serve::DropMidFile) {
                // Announces the full length but sends only the first half, then ends the body. For
                // "new" (3 bytes), half is 1: the call at offset 0 writes one byte, and the next
                // call, at offset 1, returns false. A body of 0 or 1 byte sends nothing at all.
                res.set_content_provider(body.size(), "application/octet-stream",
                                         [body](size_t offset, size_t, httplib::DataSink &sink) {
                                             if (offset >= body.size() / 2)
                                                 return false;
                                             sink.write(body.data(), body.size() / 2);
                                             return true;
                                         });
            } else if (how == Serve::Stall) {
                // Sends at most the first ten bytes and then holds the connection open, polling
                // every 20 ms. Only m_stopping, set by the destructor, ends the loop, so the
                // client must give up on its own or the run must be ended some other way.
                res.set_content_provider(body.size(), "application/octet-stream",
                                         [this, body](size_t offset, size_t, httplib::DataSink &sink) {
                                             if (offset == 0)
                                                 sink.write(body.data(), qMin<size_t>(10, body.size()));
                                             while (!m_stopping)
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                             return false;
                                         });
            } else {
                // Chunked, with no length: one 'x' every 50 ms, whatever the published body, until
                // m_stopping is set or the offset passes 10000. Sending in full would take about
                // 10001 × 50 ms, over eight minutes, so a test that uses it must end the run
                // itself.
                res.set_chunked_content_provider(
                    "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                        if (m_stopping || offset > 10000)
                            return false;
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        sink.write("x", 1);
                        return true;
                    });
            }
        });
        // Binding to a free port before the thread starts means m_port, and so base(), are valid
        // as soon as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // m_stopping is set before stop() so that the Stall and Slow providers leave their loops; only
    // then can the serving thread finish and be joined.
    ~UpdateServer() {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }

    // Used as the update host in the settings and as the prefix that
    // ARunHoldsEveryTransferToTheShippedLimits cuts from the URLs it sees.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // name is used as given; publish percent-encodes it before calling this, while
    // CaseDuplicatesYieldOneEntryAndEachUrlKeepsItsName passes plain names.
    QString fileUrl(const QString &name) const { return base() + QStringLiteral("/files/") + name; }

    // The raw downList text; the POST handler escapes it when it builds the envelope.
    void setReply(const QString &reply) {
        std::lock_guard lock(m_mutex);
        m_reply = reply;
    }
    // Replacing a name also resets how it is served, to Normal unless told otherwise. Tests call
    // this after publish to change a body or its serving while the signed manifest stays as it
    // was.
    void setFile(const QString &name, const QByteArray &content, Serve how = Serve::Normal) {
        std::lock_guard lock(m_mutex);
        m_files.insert(name, content);
        m_serve.insert(name, how);
    }
    // Removes only the content; the name's entry in m_serve stays, and that entry is read only
    // after m_files has been found to hold the name.
    void removeFile(const QString &name) {
        std::lock_guard lock(m_mutex);
        m_files.remove(name);
    }
    // Any value other than 200 makes every later SOAP call fail with that status until 200 is set
    // again.
    void setSoapStatus(int status) {
        std::lock_guard lock(m_mutex);
        m_soapStatus = status;
    }
    // Returns a copy taken under the lock, because the handler threads keep appending while the
    // test reads.
    QStringList gets() {
        std::lock_guard lock(m_mutex);
        return m_gets;
    }
    QStringList soapBodies() {
        std::lock_guard lock(m_mutex);
        return m_soapBodies;
    }
    QList<QMap<QString, QString>> getHeaders() {
        std::lock_guard lock(m_mutex);
        return m_getHeaders;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Read by the provider loops on the server's threads without the mutex, so it is atomic.
    std::atomic<bool> m_stopping{false};
    // Guards every field below; they are shared between the test thread and the handler threads.
    std::mutex m_mutex;
    QString m_reply;
    QMap<QString, QByteArray> m_files;
    QMap<QString, Serve> m_serve;
    QStringList m_gets;
    QStringList m_soapBodies;
    QList<QMap<QString, QString>> m_getHeaders;
    // Starts at 200, so the service answers normally unless a test sets another status.
    int m_soapStatus = 200;
};

// Stands in for the desktop: records what it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL opened for the file scheme, in order. The tests expect exactly one after a
    // completed run: the log.
    QList<QUrl> urls;
public slots:
    // Slot named "open", as the setUrlHandler call in SetUp requires; it records the URL instead
    // of passing it to the desktop.
    void open(const QUrl &url) { urls.append(url); }
};

// One update as the publisher makes it: files, statements, version and notes, and its signed manifest.
struct Update {
    QMap<QString, QByteArray> files; // name as in the reply -> content
    // Two inserts into the empty table t, so rowsOfT reads 2 after a committed run and 0 after one
    // that was refused or undone.
    QStringList sql{QStringLiteral("insert into t values(1)"), QStringLiteral("insert into t values(2)")};
    // Written as text, so a bank whose version column is text reads back exactly 2.20.
    QString version = QStringLiteral("2.20");
    // The bank holds 2.10, and the request sends it as the number 2.1. A manifest from any other
    // text is refused (see ManifestForAnotherVersion).
    QString fromVersion = QStringLiteral("2.1"); // as the service writes the number it was sent
    // The backslash and the letters are literal characters in the reply; the completed run expects
    // the log to get a real CRLF at that place.
    QStringList notes{QStringLiteral("A\\r\\nB"), QStringLiteral("C")};
    QStringList extraReplyFiles; // listed in the reply, served, not in the manifest
    QStringList replySql;        // when not empty, the reply carries these instead of sql
    // When false, neither the manifest nor its signature is served or listed in the reply.
    bool withManifest = true;
    QString manifestVersion; // when not empty, the manifest names this version
    QByteArray signingPem;   // when not empty, another key signs
    // Flips one bit of the signature after signing, so its length stays the same but it no longer
    // matches.
    bool corruptSignature = false;

    // Built from the same fields that publish serves, so a default Update verifies. Each file
    // entry gets the content's size and its lowercase hex SHA-256; sql is used, never replySql;
    // and manifestVersion replaces version only when it is not empty.
    qv::update::UpdateManifest manifest() const {
        qv::update::UpdateManifest m;
        m.module = Km;
        m.fromVersion = fromVersion;
        m.version = manifestVersion.isEmpty() ? version : manifestVersion;
        m.sql = sql;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            m.files.append({it.key(), it.value().size(),
                            QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex()});
        return m;
    }
};

// Each test gets its own temporary program folder, settings, bank, key, server and updater window.
// The members are public so that parameter rows can reach m_form, m_server and m_folder through
// afterPublish.
class UpdaterTest : public ::testing::Test {
public:
    void SetUp() override {
        // Every path below is built on this folder, so nothing may run if it could not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
        // The updater resolves its paths against this folder; the tests treat DownloadFolder() as
        // m_folder plus update.
        TKelv::SetProgramFolder(m_folder);
        m_key = makeKey();
        // The public half of m_key is what the updater verifies with, so manifests that publish
        // signs with m_key pass.
        writeSettings(m_key.publicHex);
        // The baseline that expectFailedRun checks against: one user row at version 2.10 for Km,
        // and an empty table t.
        qv::testing::writeBank(m_folder + QStringLiteral("eQuorDB.db"), qv::testing::TestKey,
                               QStringLiteral("create table user(km text, version text);"
                                              "insert into user values('%1', '2.10');"
                                              "create table t(x integer);")
                                   .arg(Km));
        // Old content for a file that most updates replace, so a refused run can be seen to keep
        // it.
        writeFile(QStringLiteral("data/main.swf"), "old main");
        // A file that no update names, for checking that a run touches only its own files.
        writeFile(QStringLiteral("keep.txt"), "untouched");
        // The installation keeps a log, so what a run writes there can be read.
        writeFile(QStringLiteral("update.log"), "");
        // Warnings from an earlier test are dropped, and the recorder is installed for this test
        // only; TearDown puts the earlier handler back.
        categoryWarnings.clear();
        previousHandler = qInstallMessageHandler(recordUpdateWarnings);
        // The bank's form is created before the updater window.
        dbForm = new TdbForm;
        dbForm->FormCreate();
        m_form = new TupdateForm;
        m_form->FormCreate();
        // UpdateNotes is not a member of the window, so notes from an earlier test's run would
        // otherwise remain.
        UpdateNotes.clear();
        // Set after FormCreate, so these values replace whatever the window took while it was
        // created.
        m_form->HTTPRIO1->URL = m_server.base() + QStringLiteral("/Service.asmx");
        m_form->HTTPRIO1->Namespace = QStringLiteral("http://tempuri.org/");
        // Shorter limits than the shipped ones saved in main, so the stalled and dropped transfers
        // of the failure tables end quickly. ARunHoldsEveryTransferToTheShippedLimits puts the
        // shipped values back for itself.
        TupdateForm::DownloadLimits = qv::net::Limits{3000, 0, 1, 3};
        // Ending the program only increments a counter and killing processes only records names,
        // so the test process survives the run and can check how often each was asked for.
        TupdateForm::EndProgram = [this] { ++m_ended; };
        TupdateForm::KillProcesses = [this](const QString &name) { m_killed.append(name); };
        // From now on, file URLs reach m_opened instead of the desktop; TearDown removes the
        // handler again.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
        // Clears what the UI testing layer recorded for earlier tests, so lastBox and shownBoxes
        // speak of this test alone.
        uitest::reset();
    }
    // The handler is restored first. The window is deleted before the bank's form, and the program
    // folder is cleared last; the folder itself goes with m_dir after TearDown.
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete m_form;
        delete dbForm;
        dbForm = nullptr;
        TKelv::SetProgramFolder(QString());
    }

    // Rewrites the whole settings file. The host and namespace point at this test's server, and
    // verifyKey is the hex key the manifest signature must match.
    void writeSettings(const QString &verifyKey) {
        InstallationSettings s;
        s.bankKey = qv::testing::TestKey;
        s.appTitle = QStringLiteral("Quorvane");
        s.flashDownloadPage = QStringLiteral("http://example.invalid/");
        s.updateHost = m_server.base();
        s.updateNamespace = QStringLiteral("http://tempuri.org/");
        s.signingText = SigningText;
        s.updateVerifyKey = verifyKey;
        s.writeTo(m_folder + InstallationSettings::fileName());
    }

    // Creates missing parent folders first. The ASSERT returns only from this helper, so the
    // caller goes on after a failed open.
    void writeFile(const QString &name, const QByteArray &content) {
        const QString path = m_folder + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A missing or unreadable file reads as the text <missing>, which tests compare against to
    // show that a file is absent.
    QByteArray readFile(const QString &name) const {
        QFile f(m_folder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Every file of the program folder but the bank and the log, with its content, and every folder.
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> files;
        // Hidden entries are included, so dot-named leftovers count too. Folders are keyed with a
        // trailing slash, so an extra empty folder also makes two snapshots differ.
        QDirIterator it(m_folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(m_folder).relativeFilePath(path);
            // startsWith excludes the bank and any file whose name extends the bank's name; only
            // the log is excluded by exact name.
            if (QFileInfo(path).isDir())
                files.insert(name + QLatin1Char('/'), QByteArray());
            else if (!name.startsWith(QStringLiteral("eQuorDB.db")) && name != QStringLiteral("update.log"))
                files.insert(name, readFile(name));
        }
        return files;
    }

    // Reads the log as UTF-8; a log that is missing reads as the text <missing>.
    QString log() const { return QString::fromUtf8(readFile(QStringLiteral("update.log"))); }

    // The log and the logging category name the check that failed, and no secret.
    void expectReasonLogged(const char *reason) {
        // The log must hold both the generic failure text and the given reason, and the category
        // warnings must hold the reason as well, whether or not a log is kept.
        const QString text = log();
        EXPECT_TRUE(text.contains(QStringLiteral("软件更新失败：")) &&
                    text.contains(QString::fromUtf8(reason)))
            << text.toStdString();
        const QString warnings = categoryWarnings.join(QLatin1Char('\n'));
        EXPECT_TRUE(warnings.contains(QString::fromUtf8(reason))) << warnings.toStdString();
        // The three secrets are the signing text, the bank key, and the key chained for this
        // module from the version 2.10. None may appear in the log or in the warnings.
        for (const QString &secret :
             {SigningText, qv::testing::TestKey, TKelv::Md5Chain(SigningText, Km, QStringLiteral("2.10"))}) {
            EXPECT_FALSE(text.contains(secret));
            EXPECT_FALSE(warnings.contains(secret));
        }
    }

    // A bank of its own: the version column of the given type, holding version.
    void rewriteBank(const QString &columnType, const QString &version) {
        // The open connection is closed before the bank file is removed and written anew with the
        // given column type. With real, for example, 1.5 is stored as a number instead of as text.
        dbForm->UniConnection1.close();
        QFile::remove(m_folder + QStringLiteral("eQuorDB.db"));
        qv::testing::writeBank(m_folder + QStringLiteral("eQuorDB.db"), qv::testing::TestKey,
                               QStringLiteral("create table user(km text, version %1);"
                                              "insert into user values('%2', '%3');"
                                              "create table t(x integer);")
                                   .arg(columnType, Km, version));
    }

    // Starts the updater in a process of its own and lets it die at the step its log names.
    void runProbeUntil(const QString &step) {
        // The probe builds its own window in its own process, so it is given this window's URL and
        // namespace along with the folder and the step. UPDATER_PROBE is a string macro holding
        // the probe's path.
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedChannels);
        probe.start(QStringLiteral(UPDATER_PROBE),
                    {m_folder, m_form->HTTPRIO1->URL, m_form->HTTPRIO1->Namespace, step});
        // Allows 30 s for the run. Only a CrashExit shows that the SIGKILL came at the step; a
        // normal exit with code 3 means the log never named it.
        ASSERT_TRUE(probe.waitForFinished(30000));
        ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit)
            << "the run was not cut off at " << step.toStdString();
    }

    // Reads through the window's own connection, so the test sees what the updater committed.
    QString bankVersion() {
        qv::data::Query q(dbForm->UniConnection1);
        return TdbCtl::ReadFirstField(q, QStringLiteral("select version from user"),
                                      QStringLiteral("version"));
    }
    // The count comes back as text: "0" before any statement has run, "2" after the two default
    // inserts.
    QString rowsOfT() {
        qv::data::Query q(dbForm->UniConnection1);
        return TdbCtl::ReadFirstField(q, QStringLiteral("select count(*) as n from t"), QStringLiteral("n"));
    }

    // Puts the update on the server: its files, the signed manifest and the reply that lists them.
    void publish(const Update &u) {
        // Builds the reply's file items while it stores the bodies, so what is listed and what is
        // served cannot drift apart.
        QString files;
        // An item keeps the name unencoded in its attribute. Its URL has the name fully
        // percent-encoded, slash included, so data/main.swf becomes the single segment
        // data%2Fmain.swf.
        const auto item = [&](const QString &name) {
            files +=
                QStringLiteral("<file name=\"%1\">%2</file>")
                    .arg(xmlEscape(name),
                         xmlEscape(m_server.fileUrl(QString::fromLatin1(QUrl::toPercentEncoding(name)))));
        };
        for (auto it = u.files.cbegin(); it != u.files.cend(); ++it) {
            m_server.setFile(it.key(), it.value());
            item(it.key());
        }
        // Listed and served with the body "extra", but absent from the manifest, so the run must
        // refuse the update (FileNotCovered).
        for (const QString &name : u.extraReplyFiles) {
            m_server.setFile(name, "extra");
            item(name);
        }
        // The manifest is signed with m_key unless signingPem names another key. Its two parts are
        // listed last, after the update's own files.
        if (u.withManifest) {
            const QByteArray json = u.manifest().toJson();
            QByteArray sig =
                qv::update::signManifest(json, u.signingPem.isEmpty() ? m_key.pem : u.signingPem);
            // Changes one bit of the fourth byte after signing: the signature keeps its length but
            // no longer matches.
            if (u.corruptSignature)
                sig[3] = static_cast<char>(sig[3] ^ 1);
            m_server.setFile(qv::update::UpdateManifest::jsonName(), json);
            m_server.setFile(qv::update::UpdateManifest::signatureName(), sig);
            item(qv::update::UpdateManifest::jsonName());
            item(qv::update::UpdateManifest::signatureName());
        }
        QString sql;
        // The reply carries replySql when it is set, while the manifest always signs sql, so the
        // two can be made to differ (StatementNotCovered).
        for (const QString &s : (u.replySql.isEmpty() ? u.sql : u.replySql))
            sql += QStringLiteral("<sql>%1</sql>").arg(xmlEscape(s));
        QString notes;
        for (const QString &n : u.notes)
            notes += QStringLiteral("<note>%1</note>").arg(xmlEscape(n));
        // The downList children are, in order, files, statements, the v element with its name, and
        // notes. Other tests send the same four children under other tag names and the run reads
        // them alike, so this order is what matters.
        m_server.setReply(QStringLiteral("<downList xmlns=\"\"><files>%1</files><sqls>%2</sqls><v "
                                         "name=\"%3\"/><notes>%4</notes></downList>")
                              .arg(files, sql, xmlEscape(u.version), notes));
    }

    // Clicks "立即更新" and answers the box the run ends with.
    void runUpdate() {
        // The answer is queued before the click because the whole run, its final box included,
        // happens inside click(). waitForAnswers then allows up to 2 s for the queued answers to
        // be taken.
        uitest::answerNextBox(qv::ui::Ok);
        m_form->Button1->click();
        uitest::waitForAnswers(2000);
    }

    // Everything a refused run must leave as it was: a failure box as the last box, EndProgram
    // called once, no process killed, the bank at 2.10 with t empty, no download folder, an
    // unchanged snapshot, and the warning label hidden again.
    void expectFailedRun(const QMap<QString, QByteArray> &before) {
        ASSERT_FALSE(uitest::shownBoxes().isEmpty());
        EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新失败，请保持网络通畅，重新更新"));
        EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("错误提示"));
        EXPECT_EQ(m_ended, 1);
        // The running program is ended only for an update that has been committed.
        EXPECT_TRUE(m_killed.isEmpty());
        EXPECT_EQ(bankVersion(), QStringLiteral("2.10"));
        EXPECT_EQ(rowsOfT(), QStringLiteral("0"));
        // The download folder is removed even when the run fails.
        EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
        EXPECT_EQ(snapshot(), before);
        // isVisibleTo(m_form) is used so that the check holds whether or not the window itself is
        // shown.
        EXPECT_FALSE(m_form->warnLabel->isVisibleTo(m_form));
    }

    // Declared first, so the server is running before SetUp reads base() and is destroyed after
    // every other member.
    UpdateServer m_server;
    QTemporaryDir m_dir;
    QString m_folder;
    KeyPair m_key;
    TupdateForm *m_form = nullptr;
    // Counts EndProgram calls: each run that reached its end shows 1, a run that never started
    // shows 0.
    int m_ended = 0;
    // The names KillProcesses was asked to kill. The completed run expects one name; a run refused
    // before the commit expects none.
    QStringList m_killed;
    UrlRecorder m_opened;
};

TEST_F(UpdaterTest, CompletedRunReplacesFilesCommitsBankAndRestarts) {
    // The log already holds a line, to show that the notes are appended after it, following a
    // blank CRLF line, instead of replacing it.
    writeFile(QStringLiteral("update.log"), "earlier\r\n");
    // A start script that writes started.txt beside itself shows that the program is started again
    // after the update. Its execute bit is added by hand because writeFile leaves the default
    // mode.
    writeFile(QStringLiteral("start"), "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n");
    QFile::setPermissions(m_folder + QStringLiteral("start"),
                          QFile::permissions(m_folder + QStringLiteral("start")) | QFileDevice::ExeOwner);
    // A running executable of the program folder is among the replaced files.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), m_folder + QStringLiteral("runner")));
    // Linux refuses to write into a running executable, so the new runner must arrive by replacing
    // the directory entry; the old process keeps its image and is expected to be still running.
    QProcess runner;
    runner.start(m_folder + QStringLiteral("runner"), {QStringLiteral("30")});
    ASSERT_TRUE(runner.waitForStarted());

    Update u;
    u.files = {{QStringLiteral("data/main.swf"), "new main"},
               {QStringLiteral("data/img/x.jpg"), "picture"},
               {QStringLiteral("runner"), "#!/bin/sh\necho new\n"}};
    // The second note is non-ASCII, so the log can be checked to be written as UTF-8.
    u.notes = {QStringLiteral("A\\r\\nB"), QStringLiteral("第一章的名称更新。")};
    publish(u);
    runUpdate();

    ASSERT_FALSE(uitest::shownBoxes().isEmpty());
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("温馨提示"));
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Information);
    EXPECT_EQ(m_ended, 1);
    // Killing is asked for exactly once, by the program's executable name, and only because this
    // run committed.
    EXPECT_EQ(m_killed, QStringList{QStringLiteral("quorvane.exe")});

    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
    EXPECT_EQ(readFile(QStringLiteral("data/img/x.jpg")), "picture");
    EXPECT_EQ(readFile(QStringLiteral("runner")), "#!/bin/sh\necho new\n");
    // The replaced runner is expected to keep its execute permission.
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("runner")).isExecutable());
    EXPECT_EQ(runner.state(), QProcess::Running);
    runner.kill();
    runner.waitForFinished();
    EXPECT_EQ(readFile(QStringLiteral("keep.txt")), "untouched");
    EXPECT_FALSE(QFileInfo::exists(m_folder + qv::update::UpdateManifest::jsonName()));
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));

    // The bank reads the new version and both statements ran.
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    EXPECT_EQ(rowsOfT(), QStringLiteral("2"));
    // In UTF-8, as the desktop's text viewer reads it.
    EXPECT_EQ(readFile(QStringLiteral("update.log")),
              QStringLiteral("earlier\r\n\r\nA\r\nB\r\n第一章的名称更新。\r\n").toUtf8());
    // No temporary whose name contains .update- is left beside any target.
    EXPECT_TRUE(snapshot().keys().filter(QStringLiteral(".update-")).isEmpty());
    ASSERT_EQ(m_opened.urls.size(), 1);
    EXPECT_EQ(m_opened.urls.first().toLocalFile(), m_folder + QStringLiteral("update.log"));
    // The progress line shows the finished download; its form is checked in full by
    // UpdaterProgress.
    EXPECT_TRUE(m_form->StatusText().endsWith(QStringLiteral("约100%")))
        << m_form->StatusText().toStdString();
    // The button stays disabled after the run, which is why ReplayedUpdateIsRefused calls
    // Button1Click directly.
    EXPECT_FALSE(m_form->Button1->isEnabled());

    // The request: the version read as a number, the key chained from the signing text.
    const QStringList bodies = m_server.soapBodies();
    // Two calls: the version query first, then UpdateData. The second body carries the bank's 2.10
    // sent as the number 2.1, and the key chained from 2.10 as the bank writes it.
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies.at(1).contains(QStringLiteral(">2.1<")));
    EXPECT_TRUE(bodies.at(1).contains(TKelv::Md5Chain(SigningText, Km, QStringLiteral("2.10"))));

    QElapsedTimer started;
    started.start();
    // Polls every 20 ms for up to 5 s, because the restarted program writes started.txt on its own
    // time.
    while (!QFileInfo::exists(m_folder + QStringLiteral("started.txt")) && started.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("started.txt")));
}

// The run opens the log even when it is missing but never creates it; whether a log is kept is the
// installation's choice.
TEST_F(UpdaterTest, MissingLogIsNotCreatedButOpened) {
    QFile::remove(m_folder + QStringLiteral("update.log"));
    Update u;
    u.files = {{QStringLiteral("x.swf"), "x"}};
    publish(u);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("update.log")));
    ASSERT_EQ(m_opened.urls.size(), 1);
    EXPECT_EQ(m_opened.urls.first().toLocalFile(), m_folder + QStringLiteral("update.log"));
}

// A folder at the log's place cannot be appended to. The update has already committed when that is
// found, so the completion box comes first and a failure box follows; two answers are queued for
// the two boxes.
TEST_F(UpdaterTest, LogThatCannotBeAppendedFailsAfterTheCommittedUpdate) {
    QFile::remove(m_folder + QStringLiteral("update.log"));
    QDir().mkpath(m_folder + QStringLiteral("update.log"));
    Update u;
    u.files = {{QStringLiteral("x.swf"), "x"}};
    publish(u);
    uitest::answerNextBox(qv::ui::Ok);
    runUpdate();
    const auto boxes = uitest::shownBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(0).text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(boxes.at(1).text, QStringLiteral("软件更新失败，请保持网络通畅，重新更新"));
    EXPECT_EQ(m_ended, 1);
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    EXPECT_EQ(readFile(QStringLiteral("x.swf")), "x");
}

// Edit1 overrides the bank's version. Both the number sent and the chained key use 2.5, and the
// manifest must name 2.5 as its from-version.
TEST_F(UpdaterTest, EditedVersionIsSentAndSigned) {
    Update u;
    u.fromVersion = QStringLiteral("2.5");
    u.version = QStringLiteral("2.60");
    u.files = {{QStringLiteral("x.swf"), "x"}};
    publish(u);
    m_form->Edit1->setText(QStringLiteral("2.5"));
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(readFile(QStringLiteral("x.swf")), "x");
    const QStringList bodies = m_server.soapBodies();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies.at(1).contains(QStringLiteral(">2.5<")));
    EXPECT_TRUE(bodies.at(1).contains(TKelv::Md5Chain(SigningText, Km, QStringLiteral("2.5"))));
}

// The request sends the bank's version rounded to four places, and the service answers for the version sent.
TEST_F(UpdaterTest, ABankVersionOfMorePlacesIsUpdatedFromTheVersionSent) {
    // With 2.12345 in the bank, the request sends 2.1235 (rounded to four places) while the key is
    // still chained from the full text 2.12345. The manifest therefore names 2.1235.
    rewriteBank(QStringLiteral("text"), QStringLiteral("2.12345"));
    Update u;
    u.fromVersion = QStringLiteral("2.1235");
    u.files = {{QStringLiteral("x.swf"), "x"}};
    publish(u);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(readFile(QStringLiteral("x.swf")), "x");
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    const QStringList bodies = m_server.soapBodies();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies.at(1).contains(QStringLiteral(">2.1235<"))) << bodies.at(1).toStdString();
    EXPECT_TRUE(bodies.at(1).contains(TKelv::Md5Chain(SigningText, Km, QStringLiteral("2.12345"))));
}

// With every SOAP call answered 500, the run stops at its first call: an error box of its own, no
// GET, EndProgram not called, and the warning label hidden.
TEST_F(UpdaterTest, UnreachableServiceStartsNoRun) {
    m_server.setSoapStatus(500);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("网络异常，无法连接升级服务器"));
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
    EXPECT_EQ(m_ended, 0);
    EXPECT_TRUE(m_server.gets().isEmpty());
    EXPECT_FALSE(m_form->warnLabel->isVisibleTo(m_form));
}

// The body would take minutes to arrive at the Slow rate. Closing the window 600 ms in must end
// the run within 5 s and leave what expectFailedRun requires.
TEST_F(UpdaterTest, ClosingTheWindowDuringADownloadFailsTheRun) {
    Update u;
    u.files = {{QStringLiteral("data/big.bin"), QByteArray(5000, 'x')}};
    publish(u);
    // Called after publish, so the manifest still names the right size and hash; only the serving
    // is changed to Slow.
    m_server.setFile(QStringLiteral("data/big.bin"), QByteArray(5000, 'x'), Serve::Slow);
    const auto before = snapshot();
    m_form->show();
    QTimer::singleShot(600, m_form, [this] { m_form->close(); });
    QElapsedTimer timer;
    timer.start();
    runUpdate();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(m_form->isVisible());
    expectFailedRun(before);
}

// The limits a run holds its transfers to, as the transfers report them: the shipped ones, not the short ones
// this fixture gives the other tests. The run stalls on its last file and is ended by closing the window, so
// the test does not wait out the stall window.
TEST_F(UpdaterTest, ARunHoldsEveryTransferToTheShippedLimits) {
    // The value saved in main before any SetUp ran, so the run uses the limits it would use
    // outside the tests.
    TupdateForm::DownloadLimits = shippedDownloadLimits;
    Update u;
    u.files = {{QStringLiteral("data/big.bin"), QByteArray(5000, 'x')}};
    publish(u);
    m_server.setFile(QStringLiteral("data/big.bin"), QByteArray(5000, 'x'), Serve::Stall);
    const auto before = snapshot();
    QStringList seen;
    // Required bytes are lowSpeedBytes times lowSpeedSeconds, taken as qint64 so the product
    // cannot overflow. The expected 30 bytes in 30 s means one byte a second. Only the SOAP calls
    // report their reply cap.
    const auto describe = [](const qv::net::Limits &l, bool soap) {
        return QStringLiteral("connect %1 ms, in all %2 ms, at least %3 bytes in %4 s")
                   .arg(l.connectTimeoutMs)
                   .arg(l.totalTimeoutMs)
                   .arg(qint64(l.lowSpeedBytes) * l.lowSpeedSeconds)
                   .arg(l.lowSpeedSeconds) +
               (soap ? QStringLiteral(", reply up to %1 bytes").arg(l.maxReplyBytes) : QString());
    };
    // watchTransfers returns the watcher it replaces, which is restored after the run so later
    // tests see no watcher of this one.
    const auto previous = qv::net::watchTransfers([&](const QString &url, const qv::net::Limits &limits) {
        const bool soap = url.endsWith(QStringLiteral("/Service.asmx"));
        seen.append(url.mid(m_server.base().size()) + QStringLiteral(": ") + describe(limits, soap));
        // Closing from a zero-delay timer ends the run from the event loop once the stalled
        // download has begun, instead of from inside the watcher's call.
        if (url.endsWith(QStringLiteral("big.bin")))
            QTimer::singleShot(0, m_form, [this] { m_form->close(); });
    });
    m_form->show();
    runUpdate();
    qv::net::watchTransfers(previous);
    expectFailedRun(before);
    const QString soap =
        QStringLiteral("/Service.asmx: connect 10000 ms, in all 30000 ms, at least 0 bytes in 0 s, "
                       "reply up to 4194304 bytes");
    const QString download = QStringLiteral(": connect 10000 ms, in all 0 ms, at least 30 bytes in 30 s");
    // The order the run must take: two SOAP calls, then the manifest, its signature and the one
    // file. Downloads have no total timeout, only the connect and low-speed limits.
    const QStringList expected{
        soap, soap, QStringLiteral("/files/") + qv::update::UpdateManifest::jsonName() + download,
        QStringLiteral("/files/") + qv::update::UpdateManifest::signatureName() + download,
        QStringLiteral("/files/data%2Fbig.bin") + download};
    EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// edit changes the Update before publish; afterPublish changes the window or the server after
// publish and before the snapshot is taken. reason is a substring of the logged text.
struct FailureCase {
    const char *name;
    std::function<void(Update &)> edit;
    std::function<void(UpdaterTest &)> afterPublish;
    const char *reason; // what the log says of the check that failed
};

// Runs every row of failureCases with a fresh UpdaterTest fixture.
class UpdaterFailureTest : public UpdaterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdaterFailureTest, LeavesBankAndProgramFolderUntouched) {
    Update u;
    // Two files: one that replaces data/main.swf and one that is new, so a refused run must
    // neither change the old file nor leave the new one.
    u.files = {{QStringLiteral("data/main.swf"), "new main"}, {QStringLiteral("data/new.swf"), "new"}};
    if (GetParam().edit)
        GetParam().edit(u);
    publish(u);
    if (GetParam().afterPublish)
        GetParam().afterPublish(*this);
    // Taken after afterPublish, so whatever that step put in the folder (a folder in a target's
    // way, say) is part of what must stay.
    const auto before = snapshot();
    runUpdate();
    expectFailedRun(before);
    expectReasonLogged(GetParam().reason);
    // No name with parent steps may write beside the temporary program folder, whatever the row.
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/../evil.txt")));
}

// Rows are named for gtest by caseName; each reason is matched as a substring of both the log and
// the category warnings.
const FailureCase failureCases[] = {
    {"ManifestMissing",
     [](Update &u) { u.withManifest = false; },
     {},
     "The update carries no signed manifest"},
    {"BadSignature", [](Update &u) { u.corruptSignature = true; }, {}, "the signature does not match"},
    {"AnotherKey", [](Update &u) { u.signingPem = makeKey().pem; }, {}, "the signature does not match"},
    {"FileNotCovered",
     [](Update &u) { u.extraReplyFiles = {QStringLiteral("data/extra.swf")}; },
     {},
     "The manifest does not cover data/extra.swf"},
    {"StatementNotCovered",
     [](Update &u) { u.replySql = u.sql + QStringList{QStringLiteral("delete from user")}; },
     {},
     "The update's statements differ from its manifest"},
    {"VersionDiffers",
     [](Update &u) { u.manifestVersion = QStringLiteral("9.9"); },
     {},
     "The manifest is for another update"},
    // A manifest that the publisher signed for another bank's version, replayed to this one.
    {"ManifestForAnotherVersion",
     [](Update &u) { u.fromVersion = QStringLiteral("1.0"); },
     {},
     "The manifest is for another version: it updates from 1.0, the request was made from 2.10"},
    {"ManifestForTheBankWhenAnotherVersionWasAsked", [](Update &u) { u.version = QStringLiteral("2.60"); },
     [](UpdaterTest &t) { t.m_form->Edit1->setText(QStringLiteral("2.5")); },
     "The manifest is for another version: it updates from 2.1, the request was made from 2.5"},
    // A manifest from 1.00001 is not for a request sent from 1.0, though the two round alike.
    {"ManifestFromAVersionTheRequestRoundedAway",
     [](Update &u) { u.fromVersion = QStringLiteral("1.00001"); },
     [](UpdaterTest &t) { t.m_form->Edit1->setText(QStringLiteral("1.0")); },
     "The manifest is for another version: it updates from 1.00001, the request was made from 1.0"},
    // A signed manifest that goes nowhere, or back below the bank, is a replay: its statements ran already.
    {"NewVersionNotAboveTheFromVersion",
     [](Update &u) { u.version = QStringLiteral("2.1"); },
     {},
     "The manifest's new version 2.1 is not above its from-version 2.1"},
    // A bank that keeps its version as a number holds 15 significant digits: it would read this one as 2.1.
    {"NewVersionAboveTheFromVersionOnlyPastWhatTheBankHolds",
     [](Update &u) { u.version = QStringLiteral("2.1000000000000005"); },
     {},
     "The manifest's new version 2.1000000000000005 is not above its from-version 2.1"},
    {"NewVersionNotAboveTheInstalledVersion",
     [](Update &u) {
         // Bank at 2.10, request made from 1.5 through Edit1, manifest from 1.5 to 2.05. The
         // manifest agrees with the request, but 2.05 is below the installed 2.10.
         u.fromVersion = QStringLiteral("1.5");
         u.version = QStringLiteral("2.05");
     },
     [](UpdaterTest &t) { t.m_form->Edit1->setText(QStringLiteral("1.5")); },
     "The manifest's new version 2.05 is not above the installed version 2.10"},
    {"BodyLargerThanAnnounced",
     {},
     [](UpdaterTest &t) { t.m_server.setFile(QStringLiteral("data/new.swf"), "new and longer"); },
     "is larger than announced"},
    {"ContentAltered",
     {},
     [](UpdaterTest &t) { t.m_server.setFile(QStringLiteral("data/new.swf"), "NEW"); },
     "data/new.swf differs from its manifest"},
    {"DroppedMidFile",
     {},
     [](UpdaterTest &t) { t.m_server.setFile(QStringLiteral("data/new.swf"), "new", Serve::DropMidFile); },
     "transfer closed"},
    {"FileMissingOnServer",
     {},
     [](UpdaterTest &t) { t.m_server.removeFile(QStringLiteral("data/new.swf")); },
     "HTTP status 404"},
    {"ParentName",
     [](Update &u) { u.files.insert(QStringLiteral("../evil.txt"), "evil"); },
     {},
     "The update names a file that is refused: ../evil.txt"},
    {"BackslashParentName",
     [](Update &u) { u.files.insert(QStringLiteral("data\\..\\..\\evil.txt"), "evil"); },
     {},
     "The update names a file that is refused"},
    {"AbsoluteName",
     [](Update &u) { u.files.insert(QStringLiteral("/tmp/quorvane-evil.txt"), "evil"); },
     {},
     "The update names a file that is refused"},
    {"DriveName",
     [](Update &u) { u.files.insert(QStringLiteral("C:/evil.txt"), "evil"); },
     {},
     "The update names a file that is refused"},
    // The download folder holds the live journal and is deleted after the run.
    {"InTheDownloadFolder",
     [](Update &u) { u.files.insert(QStringLiteral("update/x.swf"), "x"); },
     {},
     "The update names a file in the download folder: update/x.swf"},
    {"TheLiveJournal",
     [](Update &u) { u.files.insert(QStringLiteral("update/update.journal"), "x"); },
     {},
     "The update names a file in the download folder: update/update.journal"},
    {"InTheDownloadFolderOtherCaseAndBackslash",
     [](Update &u) { u.files.insert(QStringLiteral("UpDate\\data\\x.swf"), "x"); },
     {},
     "The update names a file in the download folder: UpDate\\data\\x.swf"},
    // The copy: a file or folder in the way fails the run before the bank changes.
    {"TargetIsAFolder",
     {},
     [](UpdaterTest &t) {
         // A folder with content now stands at a target's place; the before-snapshot includes it.
         QFile::remove(t.m_folder + QStringLiteral("data/main.swf"));
         QDir().mkpath(t.m_folder + QStringLiteral("data/main.swf/inner"));
     },
     "data/main.swf cannot be replaced"},
    {"FolderOnTheWayIsAFile",
     [](Update &u) { u.files.insert(QStringLiteral("keep.txt/x.swf"), "x"); },
     {},
     "keep.txt/x.swf cannot be put in place: keep.txt is no folder"},
    {"StatementFails",
     [](Update &u) {
         // The second statement fails after the first has run, yet rowsOfT must stay 0, so the run
         // must undo the first insert as well.
         u.sql = {QStringLiteral("insert into t values(1)"), QStringLiteral("insert into nosuch values(1)")};
     },
     {},
     "nosuch"},
    {"VersionTextNotANumber",
     {},
     [](UpdaterTest &t) { t.m_form->Edit1->setText(QStringLiteral("abc")); },
     "The version abc is no number"},
    {"ReplyUnreadable",
     {},
     [](UpdaterTest &t) { t.m_server.setReply(QStringLiteral("<downList><files>")); },
     "The update list cannot be read"},
    {"ReplyWithEntity",
     {},
     [](UpdaterTest &t) {
         // An internal DTD declaring an entity that a name attribute uses; the reply is refused
         // rather than expanded.
         t.m_server.setReply(QStringLiteral(
             "<!DOCTYPE d [<!ENTITY e \"x\">]><downList><a/><b/><c name=\"&e;\"/><d/></downList>"));
     },
     "DTD or an entity"},
    {"VersionItemWithoutName",
     {},
     [](UpdaterTest &t) { t.m_server.setReply(QStringLiteral("<downList><a/><b/><c/><d/></downList>")); },
     "An item of the update list has no name"},
};

// Each row is run as a test of its own under the Table prefix.
INSTANTIATE_TEST_SUITE_P(Table, UpdaterFailureTest, ::testing::ValuesIn(failureCases), caseName);

// EndProgram is still called, but no GET is made: the version text is checked before any download
// starts.
TEST_F(UpdaterTest, NotANumberFailsBeforeAnyDownload) {
    Update u;
    u.files = {{QStringLiteral("x.swf"), "x"}};
    publish(u);
    m_form->Edit1->setText(QStringLiteral("abc"));
    runUpdate();
    EXPECT_EQ(m_ended, 1);
    EXPECT_TRUE(m_server.gets().isEmpty());
}

// The reply names a.swf twice in different case. One entry remains, and each name is paired with
// its own URL even though a's URL, zz-a, sorts after b's, aa-b.
TEST_F(UpdaterTest, CaseDuplicatesYieldOneEntryAndEachUrlKeepsItsName) {
    Update u;
    u.files = {{QStringLiteral("b.swf"), "b"}, {QStringLiteral("a.swf"), "a"}};
    publish(u);
    // The reply lists the URLs in an order of their own: a's URL sorts after b's.
    m_server.setFile(QStringLiteral("zz-a"), "a");
    m_server.setFile(QStringLiteral("aa-b"), "b");
    // The same manifest publish served, so its signature, already on the server, still matches.
    const QByteArray json = u.manifest().toJson();
    m_server.setReply(
        QStringLiteral("<downList><f><i name=\"a.swf\">%1</i><i name=\"b.swf\">%2</i><i name=\"A.SWF\">%1</i>"
                       "<i name=\"update.manifest.json\">%3</i><i name=\"update.manifest.sig\">%4</i></f>"
                       "<s><q>insert into t values(1)</q><q>insert into t values(2)</q></s><v name=\"2.20\"/>"
                       "<n/></downList>")
            .arg(m_server.fileUrl(QStringLiteral("zz-a")), m_server.fileUrl(QStringLiteral("aa-b")),
                 m_server.fileUrl(qv::update::UpdateManifest::jsonName()),
                 m_server.fileUrl(qv::update::UpdateManifest::signatureName())));
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(DownloadFiles,
              (QStringList{QStringLiteral("a.swf"), QStringLiteral("b.swf"),
                           QStringLiteral("update.manifest.json"), QStringLiteral("update.manifest.sig")}));
    EXPECT_EQ(readFile(QStringLiteral("a.swf")), "a");
    EXPECT_EQ(readFile(QStringLiteral("b.swf")), "b");
}

// A run of one file makes three GETs, all carrying the fixed Accept, Content-Type and User-Agent
// values checked below.
TEST_F(UpdaterTest, DownloadsCarryTheClientsSettingsAndTheRunsCookies) {
    Update u;
    u.files = {{QStringLiteral("x.swf"), "x"}};
    publish(u);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    const auto headers = m_server.getHeaders();
    ASSERT_EQ(headers.size(), 3);
    for (const auto &h : headers) {
        EXPECT_EQ(h.value(QStringLiteral("Accept")), QStringLiteral("text/html, */*"));
        EXPECT_EQ(h.value(QStringLiteral("Content-Type")), QStringLiteral("text/html"));
        EXPECT_EQ(h.value(QStringLiteral("User-Agent")),
                  QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    }
    // The manifest, fetched first, set a cookie; the later downloads of the run send it back.
    EXPECT_EQ(headers.at(0).value(QStringLiteral("Cookie")), QString());
    EXPECT_EQ(headers.at(1).value(QStringLiteral("Cookie")), QStringLiteral("session=s1"));
    EXPECT_EQ(headers.at(2).value(QStringLiteral("Cookie")), QStringLiteral("session=s1"));
}

// The same signed update offered again to the bank it brought up to date (its request made from the old
// version): refused before a statement runs a second time.
TEST_F(UpdaterTest, ReplayedUpdateIsRefused) {
    // A first run commits 2.10 to 2.20 and runs both inserts.
    Update u;
    u.files = {{QStringLiteral("x.swf"), "x"}};
    publish(u);
    runUpdate();
    ASSERT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    ASSERT_EQ(rowsOfT(), QStringLiteral("2"));
    m_killed.clear();
    // The request is made again from 2.1, so the same signed manifest, from 2.1 to 2.20, fits the
    // request; only the check against the installed 2.20 can refuse it.
    m_form->Edit1->setText(QStringLiteral("2.1"));
    const auto before = snapshot();
    uitest::reset();
    // The button stays disabled after the first run's downloads; the window's handler runs the second.
    uitest::answerNextBox(qv::ui::Ok);
    m_form->Button1Click();
    uitest::waitForAnswers(2000);
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新失败，请保持网络通畅，重新更新"));
    EXPECT_EQ(rowsOfT(), QStringLiteral("2"));
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(m_killed.isEmpty());
    expectReasonLogged("The manifest's new version 2.20 is not above the installed version 2.20");
}

// A failure after the commit: reported as a failure, the downloads kept, and the next start of the
// program (which creates the updater window) puts every file in place.
TEST_F(UpdaterTest, RenameFailingAfterTheCommitIsReportedAndFinishedByTheNextStart) {
    Update u;
    u.files = {{QStringLiteral("data/main.swf"), "new main"}, {QStringLiteral("data/new/n.swf"), "new"}};
    publish(u);
    // Something takes the place of a target between the commit and the renames.
    TupdateForm::KillProcesses = [this](const QString &name) {
        m_killed.append(name);
        QFile::remove(m_folder + QStringLiteral("data/main.swf"));
        QDir().mkpath(m_folder + QStringLiteral("data/main.swf/inner"));
    };
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新失败，请保持网络通畅，重新更新"));
    EXPECT_EQ(m_ended, 1);
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    // After a failure past the commit, the downloads are kept, because the next start needs them
    // to finish.
    EXPECT_TRUE(QFileInfo::exists(TupdateForm::DownloadFolder() + QStringLiteral("/data/main.swf")));
    expectReasonLogged("data/main.swf cannot be put in place");

    // A start while the folder still stands in the way fails again and keeps what it needs.
    {
        // A start while the folder is still in the way; the scope destroys that window before the
        // folder is cleared.
        TupdateForm again;
        again.FormCreate();
    }
    EXPECT_TRUE(QFileInfo::exists(TupdateForm::DownloadFolder() + QStringLiteral("/data/main.swf")));
    EXPECT_EQ(readFile(QStringLiteral("data/new/n.swf")), "<missing>");

    // Once the obstacle is gone, the next start puts every file in place, removes the download
    // folder and writes the notes to the log.
    QDir(m_folder + QStringLiteral("data/main.swf")).removeRecursively();
    TupdateForm next;
    next.FormCreate();
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
    EXPECT_EQ(readFile(QStringLiteral("data/new/n.swf")), "new");
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    EXPECT_TRUE(snapshot().keys().filter(QStringLiteral(".update-")).isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("上次中断的更新已补完")));
    EXPECT_TRUE(log().contains(QStringLiteral("\r\nA\r\nB\r\nC\r\n")));
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
}

// A real kill of the updater's process at the worst moments; the next start of the program or the next
// run of the updater leaves the bank and the folder on one version.
TEST_F(UpdaterTest, KillAfterTheCommitIsFinishedByTheNextStart) {
    Update u;
    u.files = {{QStringLiteral("data/a.swf"), "a"},
               {QStringLiteral("data/main.swf"), "new main"},
               {QStringLiteral("data/z/z.swf"), "z"}};
    publish(u);
    // Files are put in place in name order: data/a.swf, data/main.swf, data/z/z.swf. Killed just
    // after main.swf's step, the first two are new and z.swf is still missing.
    runProbeUntil(QStringLiteral("put in place: data/main.swf"));
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    EXPECT_EQ(readFile(QStringLiteral("data/a.swf")), "a");
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("data/z/z.swf")));
    // The bank has committed, so the downloads stay for the next start.
    EXPECT_TRUE(QFileInfo::exists(TupdateForm::DownloadFolder()));

    TupdateForm next;
    next.FormCreate();
    EXPECT_EQ(readFile(QStringLiteral("data/z/z.swf")), "z");
    EXPECT_EQ(readFile(QStringLiteral("keep.txt")), "untouched");
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    EXPECT_TRUE(snapshot().keys().filter(QStringLiteral(".update-")).isEmpty());
    EXPECT_EQ(rowsOfT(), QStringLiteral("2"));
}

TEST_F(UpdaterTest, KillBeforeTheCommitIsUndoneAndTheNextRunUpdates) {
    Update u;
    u.files = {{QStringLiteral("data/main.swf"), "new main"}, {QStringLiteral("data/z/z.swf"), "z"}};
    publish(u);
    const auto before = snapshot();
    // Killed once the temporaries are written beside their targets and before the bank changes:
    // the bank reads 2.10, main.swf is old, and .update- files lie beside the targets.
    runProbeUntil(QStringLiteral("written beside their targets"));
    EXPECT_EQ(bankVersion(), QStringLiteral("2.10"));
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "old main");
    EXPECT_FALSE(snapshot().keys().filter(QStringLiteral(".update-")).isEmpty());

    // The next start removes what the cut-off run wrote; the next run then updates as usual.
    TupdateForm next;
    next.FormCreate();
    // The start removes the temporaries and the download folder, bringing back the snapshot taken
    // before the probe ran.
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
    EXPECT_EQ(readFile(QStringLiteral("data/z/z.swf")), "z");
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    EXPECT_EQ(rowsOfT(), QStringLiteral("2"));
}

// Only the first part of a name is the download folder's: a top-level file named like the journal, or a
// folder whose name begins with "update", is a file of the program like any other.
TEST_F(UpdaterTest, NamesLikeTheDownloadFolderOutsideItAreUpdated) {
    // update.journal at the top level, a folder named updates, and update below data are all
    // ordinary program files, since only a first path part equal to the download folder's name is
    // refused.
    Update u;
    u.files = {{QStringLiteral("update.journal"), "j"},
               {QStringLiteral("updates/x.swf"), "x"},
               {QStringLiteral("data/update/y.swf"), "y"}};
    publish(u);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(readFile(QStringLiteral("update.journal")), "j");
    EXPECT_EQ(readFile(QStringLiteral("updates/x.swf")), "x");
    EXPECT_EQ(readFile(QStringLiteral("data/update/y.swf")), "y");
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
}

// The log is the installation's own: no failure makes it, while the logging category hears of every one.
TEST_F(UpdaterTest, NoFailureMakesTheLog) {
    // A missing log and a SOAP failure: the box appears and the status reaches the category, but
    // no log is made.
    QFile::remove(m_folder + QStringLiteral("update.log"));
    m_server.setSoapStatus(500);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("网络异常，无法连接升级服务器"));
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("update.log")));
    EXPECT_TRUE(categoryWarnings.join(QLatin1Char('\n')).contains(QStringLiteral("HTTP status 500")))
        << categoryWarnings.join(QLatin1Char('\n')).toStdString();

    m_server.setSoapStatus(200);
    Update u;
    u.files = {{QStringLiteral("x.swf"), "x"}};
    u.corruptSignature = true;
    publish(u);
    // A second run in the same test; the boxes of the first are cleared.
    uitest::reset();
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新失败，请保持网络通畅，重新更新"));
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("update.log")));
    EXPECT_TRUE(
        categoryWarnings.join(QLatin1Char('\n')).contains(QStringLiteral("the signature does not match")));
}

// What the run makes durable before the journal counts on the downloads, and before the commit counts on
// the temporaries: a power cut cannot be made here, so the calls and their moments are what is checked.
TEST_F(UpdaterTest, DownloadsAndTheFoldersOfTemporariesReachTheDiskFirst) {
    // For each SyncToDisk call, what was true at that moment: the cleaned path, whether the
    // journal existed, the bank's version, and the folder's entries.
    struct Sync {
        QString path;
        bool journalWritten;
        QString bankVersion;
        QStringList entries;
    };
    QList<Sync> syncs;
    // Puts the original seam back on every way out of the test, an early ASSERT return included.
    struct Restore {
        std::function<void(const QString &)> seam = TupdateForm::SyncToDisk;
        ~Restore() { TupdateForm::SyncToDisk = seam; }
    } restore;
    // Records the call, then still syncs through qv::os::syncToDisk, so the run behaves as it does
    // without the test.
    TupdateForm::SyncToDisk = [&](const QString &path) {
        syncs.append({QDir::cleanPath(path), QFileInfo::exists(TupdateForm::JournalPath()), bankVersion(),
                      QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)});
        // The real sync runs after the record is taken.
        qv::os::syncToDisk(path);
    };
    Update u;
    u.files = {{QStringLiteral("x.swf"), "x"}, {QStringLiteral("data/new/n.swf"), "n"}};
    publish(u);
    runUpdate();
    ASSERT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));

    // True when some call synced this path, relative to m_folder, and met when.
    const auto synced = [&](const QString &relative, const std::function<bool(const Sync &)> &when) {
        const QString path = QDir::cleanPath(m_folder + relative);
        for (const Sync &s : syncs)
            if (s.path == path && when(s))
                return true;
        return false;
    };
    const auto beforeTheJournal = [](const Sync &s) { return !s.journalWritten; };
    // Both downloads and every folder above them up to the program folder (the empty string) must
    // have been synced while no journal existed yet.
    for (const char *download :
         {"update/x.swf", "update/data/new/n.swf", "update/data/new", "update/data", "update", ""})
        EXPECT_TRUE(synced(QString::fromLatin1(download), beforeTheJournal)) << download;
    // Each folder after its temporary (or the folder made for one) is in it, and before the commit.
    const auto holding = [](const char *prefix) {
        // A call made after the journal was written, while the bank still read 2.10, on a folder
        // that held an entry starting with the pattern.
        return [prefix](const Sync &s) {
            return s.journalWritten && s.bankVersion == QStringLiteral("2.10") &&
                   !s.entries.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(prefix)))
                        .isEmpty();
        };
    };
    // x.swf's temporary lies in the program folder itself, n.swf's in data/new; data/new is a new
    // folder, so its entry in data must be synced too.
    EXPECT_TRUE(synced(QString(), holding("x\\.swf\\.update-")));
    EXPECT_TRUE(synced(QStringLiteral("data/new"), holding("n\\.swf\\.update-")));
    EXPECT_TRUE(synced(QStringLiteral("data"), holding("new$")));
}

// A journal edited on the disk is set aside and reported once, at this version's place or at the one the
// previous version used; what it names is not touched, and the next run updates.
struct TamperedJournal {
    // Each row is run at both places the start looks at, by UpdaterJournalTest.
    const char *name;
    // The journal's text; {outside} is the name of a folder beside the installation, {sha} a SHA-256.
    const char *json;
    // Expanded with the same outside name as json.
    const char *reason;      // why it is refused, {outside} as in json
    // When set, data/shared becomes a link to the outside folder before the start.
    bool linkShared = false; // data/shared is a link to the folder beside the installation
};

// Each journal is refused for the reason given, and what it names is left alone.
const TamperedJournal tamperedJournals[] = {
    {"NameWithParent",
     R"({"version":"2.20","token":"tok1","notes":"","folders":[],)"
     R"("files":[{"name":"../{outside}/victim","size":1,"sha256":"{sha}"}]})",
     "The update names a file that is refused: ../{outside}/victim"},
    {"TokenWithSlash",
     R"({"version":"2.20","token":"x/../../../{outside}/victim","notes":"","folders":[],)"
     R"("files":[{"name":"data/main.swf","size":1,"sha256":"{sha}"}]})",
     "its token is not one the updater writes"},
    {"NotJson", R"({"version":"2.20","token":"tok1","files":[{"name":"../{outside}/victim","sha256":"{sha}")",
     "it is no JSON object"},
    {"VersionNotANumber",
     R"({"version":"abc","token":"tok1","notes":"","folders":[],)"
     R"("files":[{"name":"data/main.swf","size":1,"sha256":"{sha}"}]})",
     "its version abc is no number"},
    // The bank's own version, as if committed, naming files that no run left.
    {"CommittedWithoutItsFiles",
     R"({"version":"2.1","token":"tok1","notes":"","folders":[],)"
     R"("files":[{"name":"data/main.swf","size":1,"sha256":"{sha}"},)"
     R"({"name":"data/{outside}.swf","size":1,"sha256":"{sha}"}]})",
     "data/main.swf is neither in place nor beside it nor among the downloads"},
    // Not committed: undoing it would remove data/shared/victim.update-tok1, outside the installation.
    {"NameThroughALink",
     R"({"version":"2.20","token":"tok1","notes":"","folders":[],)"
     R"("files":[{"name":"data/shared/victim","size":1,"sha256":"{sha}"}]})",
     "data/shared/victim passes through a link", true},
};

// Where a start looks for the journal: this version's place, or the previous version's.
enum class JournalPlace { Current, Old };

// Current is the place JournalPath gives; Old is the place qv::update::oldJournalPath gives.
QString journalAt(JournalPlace place) {
    return place == JournalPlace::Current ? TupdateForm::JournalPath() : qv::update::oldJournalPath();
}

// Test names such as NameWithParentAtTheOldPlace; the current place adds nothing to the row's
// name.
template <typename Row>
std::string rowAtPlace(const ::testing::TestParamInfo<std::tuple<Row, JournalPlace>> &info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == JournalPlace::Old ? "AtTheOldPlace" : "");
}

// Parameterised on a journal row and the place it is written to.
class UpdaterJournalTest : public UpdaterTest,
                           public ::testing::WithParamInterface<std::tuple<TamperedJournal, JournalPlace>> {};

TEST_P(UpdaterJournalTest, IsSetAsideOnceAndStopsNoRun) {
    const TamperedJournal &row = std::get<0>(GetParam());
    // A second temporary folder beside the installation; both lie under the same temporary
    // location, so ../<its name> from m_folder reaches it.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString outsideName = QFileInfo(outside.path()).fileName();
    // Both the file a journal names and the temporary that undoing it would remove exist outside,
    // so that touching either would show.
    for (const char *victim : {"/victim", "/victim.update-tok1"}) {
        QFile f(outside.path() + QLatin1String(victim));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("victim");
    }
    // The one folder inside the installation that a token with "/" needs to step out of it.
    QDir().mkpath(m_folder + QStringLiteral("data/main.swf.update-x"));
    if (row.linkShared) {
        ASSERT_TRUE(QFile::link(outside.path(), m_folder + QStringLiteral("data/shared")));
    }
    // {sha} becomes 64 'a' characters, a well-formed SHA-256 text that matches no content.
    const auto fill = [&](const char *text) {
        return QString::fromLatin1(text)
            .replace(QStringLiteral("{outside}"), outsideName)
            .replace(QStringLiteral("{sha}"), QString(64, QLatin1Char('a')));
    };
    const QByteArray journal = fill(row.json).toUtf8();
    // Written relative to m_folder, at the current or the old place.
    writeFile(QDir(m_folder).relativeFilePath(journalAt(std::get<1>(GetParam()))), journal);

    TupdateForm next;
    next.FormCreate();
    for (const char *victim : {"/victim", "/victim.update-tok1"}) {
        QFile f(outside.path() + QLatin1String(victim));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == "victim") << victim;
    }
    // The outside folder still holds exactly its two files, unchanged.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    // The refused journal is moved, not deleted: exactly one refused- name in the program folder,
    // holding the same bytes.
    const QStringList aside = QDir(m_folder).entryList({QStringLiteral("update.journal.refused-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(aside.first()), journal);
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "old main");
    const QString refused = QStringLiteral("The journal of the unfinished update is refused");
    // The reason appears in parentheses after the refusal text, ended by a semicolon.
    EXPECT_TRUE(log().contains(refused + QStringLiteral(" (") + fill(row.reason) + QStringLiteral(");")))
        << log().toStdString();

    Update u;
    u.files = {{QStringLiteral("data/main.swf"), "new main"}};
    publish(u);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    // Reported once over the start and the run after it together: the run does not report it
    // again.
    EXPECT_EQ(log().count(refused), 1) << log().toStdString();
    EXPECT_EQ(categoryWarnings.filter(refused).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdaterJournalTest,
                         ::testing::Combine(::testing::ValuesIn(tamperedJournals),
                                            ::testing::Values(JournalPlace::Current, JournalPlace::Old)),
                         rowAtPlace<TamperedJournal>);

// A bank whose version column is a number reads the committed version back in its own spelling ("2" for
// "2.0") and at 15 significant digits; the next start still finishes the update that was cut off after its
// commit.
struct VersionColumn {
    const char *name;
    const char *columnType;
    const char *version;
    // true: the probe is killed at main.swf's step; false: a folder in main.swf's way fails the
    // renames after the commit.
    bool kill; // the updater is killed during the renames; else a rename fails
};

class UpdaterVersionColumnTest : public UpdaterTest, public ::testing::WithParamInterface<VersionColumn> {};

TEST_P(UpdaterVersionColumnTest, CommittedUpdateIsFinishedByTheNextStart) {
    // The bank starts at 1.5 in a column of the given type.
    rewriteBank(QString::fromLatin1(GetParam().columnType), QStringLiteral("1.5"));
    Update u;
    u.fromVersion = QStringLiteral("1.5");
    u.version = QString::fromLatin1(GetParam().version);
    u.files = {{QStringLiteral("data/a.swf"), "a"},
               {QStringLiteral("data/main.swf"), "new main"},
               {QStringLiteral("data/z/z.swf"), "z"}};
    publish(u);
    if (GetParam().kill) {
        runProbeUntil(QStringLiteral("put in place: data/main.swf"));
    } else {
        // Fails the run after its commit by putting a folder at main.swf's place when the program
        // is to be ended.
        TupdateForm::KillProcesses = [this](const QString &) {
            QFile::remove(m_folder + QStringLiteral("data/main.swf"));
            QDir().mkpath(m_folder + QStringLiteral("data/main.swf/inner"));
        };
        runUpdate();
        ASSERT_EQ(uitest::lastBox().text, QStringLiteral("软件更新失败，请保持网络通畅，重新更新"));
        // The obstacle is cleared so the next start can finish.
        QDir(m_folder + QStringLiteral("data/main.swf")).removeRecursively();
    }
    // Both ways leave a committed bank and the kept downloads.
    ASSERT_TRUE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    ASSERT_EQ(rowsOfT(), QStringLiteral("2"));

    TupdateForm next;
    next.FormCreate();
    EXPECT_EQ(readFile(QStringLiteral("data/a.swf")), "a");
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
    EXPECT_EQ(readFile(QStringLiteral("data/z/z.swf")), "z");
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    EXPECT_TRUE(snapshot().keys().filter(QStringLiteral(".update-")).isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("上次中断的更新已补完"))) << log().toStdString();
    // Compared at 15 significant digits, as such a column reads back. 2.0000000000000004 gives 2
    // in both columns, and 2.20 read as a number gives 2.2.
    EXPECT_EQ(QString::number(bankVersion().toDouble(), 'g', 15),
              QString::number(u.version.toDouble(), 'g', 15));
    EXPECT_EQ(rowsOfT(), QStringLiteral("2"));
}

// Each column type is tried with a version that has a trailing zero, one with two decimal places
// and a whole number, each way of cutting the run off, and versions past 15 significant digits.
const VersionColumn versionColumns[] = {
    {"TextTwoPointZeroKilled", "text", "2.0", true},
    {"TextTwoPointTwentyKilled", "text", "2.20", true},
    {"TextThreeKilled", "text", "3", true},
    {"RealTwoPointZeroKilled", "real", "2.0", true},
    {"RealTwoPointTwentyKilled", "real", "2.20", true},
    {"RealThreeKilled", "real", "3", true},
    {"NumericTwoPointZeroKilled", "numeric", "2.0", true},
    {"NumericTwoPointTwentyKilled", "numeric", "2.20", true},
    {"NumericThreeKilled", "numeric", "3", true},
    {"TextTwoPointZeroRenameFails", "text", "2.0", false},
    {"TextTwoPointTwentyRenameFails", "text", "2.20", false},
    {"TextThreeRenameFails", "text", "3", false},
    {"RealTwoPointZeroRenameFails", "real", "2.0", false},
    {"RealTwoPointTwentyRenameFails", "real", "2.20", false},
    {"RealThreeRenameFails", "real", "3", false},
    {"NumericTwoPointZeroRenameFails", "numeric", "2.0", false},
    {"NumericTwoPointTwentyRenameFails", "numeric", "2.20", false},
    {"NumericThreeRenameFails", "numeric", "3", false},
    // Past the 15 significant digits such a column gives back: the bank reads "2" and "2.1".
    {"RealJustAboveTwoKilled", "real", "2.0000000000000004", true},
    {"RealJustAboveTwoPointOneRenameFails", "real", "2.1000000000000005", false},
    {"NumericJustAboveTwoPointOneKilled", "numeric", "2.1000000000000005", true},
    {"NumericJustAboveTwoRenameFails", "numeric", "2.0000000000000004", false},
};

// Named by caseName, with the Table prefix.
INSTANTIATE_TEST_SUITE_P(Table, UpdaterVersionColumnTest, ::testing::ValuesIn(versionColumns), caseName);

// A copy that the file system refuses: the data folder on a file system of its own, read-only or full.
// Mounting needs a private mount namespace; without the right to make one the cases are skipped.
bool privateMounts() {
    // Tried once, with the result kept in the static for every later case. unshare gives a mount
    // namespace of its own; making / private and recursive keeps the tests' mounts from spreading
    // outside it.
    static const bool made =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

struct FileSystemCase {
    const char *name;
    bool readOnly;
    const char *reason;
};

class UpdaterFileSystemTest : public UpdaterTest, public ::testing::WithParamInterface<FileSystemCase> {};

// The data folder is covered by a 64 KiB tmpfs, so the 200000-byte file cannot fit, or the tmpfs
// is remounted read-only; either way the copy fails before the bank changes.
TEST_P(UpdaterFileSystemTest, CopyThatCannotBeWrittenChangesNothing) {
    if (!privateMounts())
        GTEST_SKIP() << "no private mount namespace: " << std::strerror(errno);
    const QByteArray data = QFile::encodeName(m_folder + QStringLiteral("data"));
    ASSERT_EQ(::mount("tmpfs", data.constData(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    // Lazily detaches the tmpfs on every way out of the test, so TearDown and the temporary folder
    // find the original data folder again.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{data};
    // The tmpfs hides the old data folder, so main.swf is written again inside the mount.
    writeFile(QStringLiteral("data/main.swf"), "old main");
    if (GetParam().readOnly) {
        ASSERT_EQ(::mount(nullptr, data.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }

    Update u;
    u.files = {{QStringLiteral("data/a.swf"), "a"},
               {QStringLiteral("data/big.bin"), QByteArray(200000, 'b')},
               {QStringLiteral("data/main.swf"), "new main"}};
    publish(u);
    const auto before = snapshot();
    runUpdate();
    expectFailedRun(before);
    expectReasonLogged(GetParam().reason);
}

// The reasons are the system's texts for the two errors, as the run logs them.
const FileSystemCase fileSystemCases[] = {{"ReadOnlyFolder", true, "Read-only file system"},
                                          {"FullDisk", false, "No space left on device"}};

INSTANTIATE_TEST_SUITE_P(Table, UpdaterFileSystemTest, ::testing::ValuesIn(fileSystemCases), caseName);

// Without the capabilities that let root read any file, for the calling thread (the one the updater runs in):
// a file's mode then holds for this test whoever runs it.
class WithoutReadOverride {
public:
    // capget fills the header and the saved sets. Only the effective set loses the two
    // capabilities, and the permitted set keeps them, so the destructor can raise them again. Both
    // capabilities lie below 32, so the first data struct holds them.
    WithoutReadOverride() {
        ::syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH are the capabilities that let a process read
        // files whatever their mode.
        lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &m_header, lowered);
    }
    // Restores exactly the sets captured in the constructor.
    ~WithoutReadOverride() { ::syscall(SYS_capset, &m_header, m_saved); }
    WithoutReadOverride(const WithoutReadOverride &) = delete;
    WithoutReadOverride &operator=(const WithoutReadOverride &) = delete;

private:
    // Version 3 with pid 0 means the calling thread and two data structs, one per 32 bits of
    // capabilities.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
};

// True when the file cannot be opened for reading; used to skip cases where the process still
// reads files of any mode.
bool unreadable(const QString &path) {
    QFile f(path);
    return !f.open(QIODevice::ReadOnly);
}

// What stands at the journal's place is no journal: refused without being opened for long or followed,
// set aside, and the start and the next run go on.
struct NoJournal {
    const char *name;
    // Makes it at place; outside is a folder beside the installation.
    void (*make)(const QString &place, const QString &outside);
    const char *reason;
};

// Each row makes something at the journal's place that is not a regular file under 16777216 bytes.
const NoJournal noJournals[] = {
    {"NamedPipe",
     [](const QString &place, const QString &) { ::mkfifo(QFile::encodeName(place).constData(), 0600); },
     "it is no regular file"},
    {"Folder",
     [](const QString &place, const QString &) {
         // A folder holding a file, so removing it as if it were a file would fail.
         QDir().mkpath(place);
         QFile f(place + QStringLiteral("/inner"));
         f.open(QIODevice::WriteOnly);
     },
     "it is no regular file"},
    {"Device",
     [](const QString &place, const QString &) {
         ::mknod(QFile::encodeName(place).constData(), S_IFCHR | 0600, makedev(1, 3));
     },
     "it is no regular file"},
    {"LinkToAFile",
     [](const QString &place, const QString &outside) {
         // The link points at a well-formed journal outside. The start must refuse the link itself
         // and leave its target, so the outside folder keeps one entry.
         QFile f(outside + QStringLiteral("/journal"));
         f.open(QIODevice::WriteOnly);
         f.write(R"({"version":"2.1","token":"tok1","notes":"","folders":[],"files":[]})");
         f.close();
         QFile::link(outside + QStringLiteral("/journal"), place);
     },
     "it is a link"},
    {"TooLarge",
     [](const QString &place, const QString &) {
         QFile f(place);
         f.open(QIODevice::WriteOnly);
         // 16777217 bytes, one past the 16777216 the start accepts.
         f.resize(16 * 1024 * 1024 + 1);
     },
     "it is larger than 16777216 bytes"},
};

class UpdaterNoJournalTest : public UpdaterTest,
                             public ::testing::WithParamInterface<std::tuple<NoJournal, JournalPlace>> {};

TEST_P(UpdaterNoJournalTest, IsSetAsideAndTheStartGoesOn) {
    // Parameterised on a row and the place it is made at.
    const NoJournal &row = std::get<0>(GetParam());
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString place = journalAt(std::get<1>(GetParam()));
    QDir().mkpath(QFileInfo(place).path());
    row.make(place, outside.path());
    struct stat info {};
    // mknod and mkfifo can be refused here; when nothing stands at the place, the case is skipped.
    if (::lstat(QFile::encodeName(place).constData(), &info) != 0)
        GTEST_SKIP() << "cannot be made here: " << std::strerror(errno);

    TupdateForm next;
    next.FormCreate();
    const QString refused = QStringLiteral("The journal of the unfinished update is refused (%1);")
                                .arg(QString::fromLatin1(row.reason));
    EXPECT_EQ(log().count(refused), 1) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    // QDir::System is needed to list pipes, devices and links.
    const QStringList aside = QDir(m_folder).entryList({QStringLiteral("update.journal.refused-*")},
                                                       QDir::AllEntries | QDir::System | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);
    struct stat moved {};
    ASSERT_EQ(::lstat(QFile::encodeName(m_folder + aside.first()).constData(), &moved), 0);
    // The refused entry is moved as it is: the entry set aside is of the same kind as the one
    // made.
    EXPECT_EQ(moved.st_mode & S_IFMT, info.st_mode & S_IFMT);
    // Nothing outside is touched; only the link row leaves its target file there.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
              QString::fromLatin1(row.name) == QStringLiteral("LinkToAFile") ? 1 : 0);

    Update u;
    u.files = {{QStringLiteral("data/main.swf"), "new main"}};
    publish(u);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
    // The refusal is still counted once after the run.
    EXPECT_EQ(log().count(refused), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdaterNoJournalTest,
                         ::testing::Combine(::testing::ValuesIn(noJournals),
                                            ::testing::Values(JournalPlace::Current, JournalPlace::Old)),
                         rowAtPlace<NoJournal>);

// A journal that cannot be read, or a refused one that cannot be moved out of the download folder, stays;
// each start reports it once and goes on, and the run of "立即更新" removes it with the downloads and
// updates.
struct StayingJournal {
    // Each row is run at both places, by UpdaterStayingJournalTest.
    const char *name;
    enum { Unreadable, OtherFileSystem, ReadOnlyFolder } how;
    // The exact text each start must log once.
    const char *report;
};

const StayingJournal stayingJournals[] = {
    {"Unreadable", StayingJournal::Unreadable,
     "The journal of the unfinished update cannot be read: Permission denied"},
    {"OnAnotherFileSystem", StayingJournal::OtherFileSystem,
     "The journal of the unfinished update is refused (it is no JSON object) and cannot be set aside: "
     "Invalid cross-device link"},
    {"InAReadOnlyFolder", StayingJournal::ReadOnlyFolder,
     "The journal of the unfinished update is refused (it is no JSON object) and cannot be set aside: "
     "Permission denied"},
};

class UpdaterStayingJournalTest
    : public UpdaterTest,
      public ::testing::WithParamInterface<std::tuple<StayingJournal, JournalPlace>> {};

TEST_P(UpdaterStayingJournalTest, IsReportedOncePerStartAndStopsNoRun) {
    const StayingJournal &row = std::get<0>(GetParam());
    const QString place = journalAt(std::get<1>(GetParam()));
    // Encoded once for the mount and umount2 calls.
    const QByteArray folder = QFile::encodeName(TupdateForm::DownloadFolder());
    // Detaches only when a mount was made; the other rows leave path empty.
    struct Unmount {
        QByteArray path;
        ~Unmount() {
            if (!path.isEmpty())
                ::umount2(path.constData(), MNT_DETACH);
        }
    } unmount;
    // A tmpfs over the download folder, so the journal kept there cannot be renamed into the
    // program folder: the rename crosses file systems.
    if (row.how == StayingJournal::OtherFileSystem) {
        if (!privateMounts())
            GTEST_SKIP() << "no private mount namespace: " << std::strerror(errno);
        QDir().mkpath(TupdateForm::DownloadFolder());
        ASSERT_EQ(::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
        unmount.path = folder;
    }
    // A valid journal for the unreadable row, so only reading can fail; "{" for the others, so
    // they are refused as no JSON object before being set aside.
    writeFile(QDir(m_folder).relativeFilePath(place), row.how == StayingJournal::Unreadable
                                                          ? R"({"version":"2.20","token":"tok1","notes":"",)"
                                                            R"("folders":[],"files":[]})"
                                                          : "{");
    // A download that must survive the starts and go only with the run.
    writeFile(QStringLiteral("update/data/kept.swf"), "kept");
    if (row.how == StayingJournal::Unreadable) {
        // Mode 0 on the journal.
        ASSERT_TRUE(QFile::setPermissions(place, {}));
    }
    const QString journalFolder = QFileInfo(place).path();
    // Makes the folder writable again on every way out, so the temporary folder can be removed.
    struct Writable {
        QString folder;
        ~Writable() {
            if (!folder.isEmpty())
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        }
    } writable;
    if (row.how == StayingJournal::ReadOnlyFolder) {
        ASSERT_TRUE(QFile::setPermissions(journalFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        writable.folder = journalFolder;
    }
    // Lowered before the checks below, so both checks and starts see the mode bits.
    WithoutReadOverride withoutOverride;
    if (row.how == StayingJournal::Unreadable && !unreadable(place))
        GTEST_SKIP() << "this process reads any file";
    if (row.how == StayingJournal::ReadOnlyFolder &&
        QFile(journalFolder + QStringLiteral("/probe")).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "this process writes into any folder";

    const QString report = QString::fromLatin1(row.report);
    // Each start logs the report and warns once more, so after start n the counts are n; the
    // journal and the kept download stay.
    for (int start = 1; start <= 2; ++start) {
        TupdateForm next;
        next.FormCreate();
        EXPECT_EQ(log().count(report), start) << log().toStdString();
        EXPECT_EQ(categoryWarnings.filter(report).size(), start);
        EXPECT_TRUE(QFileInfo::exists(place) || unreadable(place));
        EXPECT_EQ(readFile(QStringLiteral("update/data/kept.swf")), "kept");
    }
    // Nothing was set aside in any of these rows.
    EXPECT_TRUE(QDir(m_folder).entryList({QStringLiteral("update.journal.refused-*")}).isEmpty());

    // The run of a start that has told it already tells it no more.
    TupdateForm next;
    next.FormCreate();
    // A new window, so the server's URL and namespace are copied to it; this window's start logs
    // the third report.
    next.HTTPRIO1->URL = m_form->HTTPRIO1->URL;
    next.HTTPRIO1->Namespace = m_form->HTTPRIO1->Namespace;
    Update u;
    u.files = {{QStringLiteral("data/main.swf"), "new main"}};
    publish(u);
    uitest::answerNextBox(qv::ui::Ok);
    next.Button1->click();
    uitest::waitForAnswers(2000);
    // Two earlier starts plus this window's start make three; the run itself adds none.
    EXPECT_EQ(log().count(report), 3) << log().toStdString();
    // The journal's folder cannot be written, so the run cannot empty the download folder and
    // fails before the bank changes.
    if (row.how == StayingJournal::ReadOnlyFolder) {
        // The run goes on, and fails where the download folder cannot be emptied or written.
        EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新失败，请保持网络通畅，重新更新"));
        EXPECT_EQ(bankVersion(), QStringLiteral("2.10"));
        return;
    }
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
    EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
    // The run removed the staying journal with the downloads; the folder may remain, but it is
    // empty.
    EXPECT_TRUE(
        QDir(TupdateForm::DownloadFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

INSTANTIATE_TEST_SUITE_P(Table, UpdaterStayingJournalTest,
                         ::testing::Combine(::testing::ValuesIn(stayingJournals),
                                            ::testing::Values(JournalPlace::Current, JournalPlace::Old)),
                         rowAtPlace<StayingJournal>);

// A committed run whose remaining file can be read neither beside its target nor among the downloads may
// still be finished: the journal stays, the start says why, and a later start finishes it.
TEST_F(UpdaterTest, CommittedJournalWhoseFileCannotBeReadIsKeptForTheNextStart) {
    Update u;
    u.files = {{QStringLiteral("data/a.swf"), "a"},
               {QStringLiteral("data/main.swf"), "new main"},
               {QStringLiteral("data/z/z.swf"), "z"}};
    publish(u);
    runProbeUntil(QStringLiteral("put in place: data/main.swf"));
    const QStringList temporaries =
        QDir(m_folder + QStringLiteral("data/z")).entryList({QStringLiteral("z.swf.update-*")});
    ASSERT_EQ(temporaries.size(), 1);
    // Both copies of z.swf, the temporary beside its target and the download, are made unreadable.
    const QStringList locked{m_folder + QStringLiteral("data/z/") + temporaries.first(),
                             TupdateForm::DownloadFolder() + QStringLiteral("/data/z/z.swf")};
    for (const QString &path : locked)
        ASSERT_TRUE(QFile::setPermissions(path, {}));
    {
        // The lowered capabilities hold only for the check and the first start.
        WithoutReadOverride withoutOverride;
        if (!unreadable(locked.first()))
            GTEST_SKIP() << "this process reads any file";
        TupdateForm next;
        next.FormCreate();
    }
    EXPECT_TRUE(
        log().contains(QStringLiteral("The unfinished update to 2.20 cannot be finished yet: data/z/") +
                       temporaries.first() + QStringLiteral(" cannot be read")))
        << log().toStdString();
    // The journal stays in place and is not set aside.
    EXPECT_TRUE(QFileInfo::exists(TupdateForm::JournalPath()));
    EXPECT_TRUE(QDir(m_folder).entryList({QStringLiteral("update.journal.refused-*")}).isEmpty());
    EXPECT_FALSE(log().contains(QStringLiteral("上次中断的更新已补完")));

    // With the files readable again, a later start finishes.
    for (const QString &path : locked)
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    TupdateForm later;
    later.FormCreate();
    EXPECT_EQ(readFile(QStringLiteral("data/z/z.swf")), "z");
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    EXPECT_TRUE(log().contains(QStringLiteral("上次中断的更新已补完")));
}

// The previous version's updater kept its journal at update/update.journal; a run of it cut off before or
// after its commit is undone or finished by this version's start.
struct OldRun {
    const char *name;
    // The log text at which the probe is killed.
    const char *step; // where the run was cut off
    // Whether the bank had committed when the run was cut off.
    bool committed;
};

const OldRun oldRuns[] = {{"CutOffAfterTheCommit", "put in place: data/main.swf", true},
                          {"CutOffBeforeTheCommit", "written beside their targets", false}};

class UpdaterOldJournalTest : public UpdaterTest, public ::testing::WithParamInterface<OldRun> {};

TEST_P(UpdaterOldJournalTest, IsFinishedOrUndoneByTheNextStart) {
    Update u;
    u.files = {{QStringLiteral("data/a.swf"), "a"},
               {QStringLiteral("data/main.swf"), "new main"},
               {QStringLiteral("data/z/z.swf"), "z"}};
    publish(u);
    const auto before = snapshot();
    runProbeUntil(QString::fromLatin1(GetParam().step));
    // Moves the journal to the previous version's place and removes the current journal's folder,
    // which must then be empty.
    ASSERT_EQ(::rename(QFile::encodeName(TupdateForm::JournalPath()).constData(),
                       QFile::encodeName(qv::update::oldJournalPath()).constData()),
              0);
    ASSERT_TRUE(QDir().rmdir(QFileInfo(TupdateForm::JournalPath()).path()));

    TupdateForm next;
    next.FormCreate();
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    EXPECT_TRUE(snapshot().keys().filter(QStringLiteral(".update-")).isEmpty());
    // Committed: finished, with the notes logged. Not committed: the folder snapshot and the bank
    // are back as they were.
    if (GetParam().committed) {
        EXPECT_EQ(readFile(QStringLiteral("data/a.swf")), "a");
        EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
        EXPECT_EQ(readFile(QStringLiteral("data/z/z.swf")), "z");
        EXPECT_EQ(bankVersion(), QStringLiteral("2.20"));
        EXPECT_TRUE(log().contains(QStringLiteral("上次中断的更新已补完")));
    } else {
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(bankVersion(), QStringLiteral("2.10"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UpdaterOldJournalTest, ::testing::ValuesIn(oldRuns), caseName);

// A download folder that is a link is removed as a link: the folder it points to keeps its content.
TEST_F(UpdaterTest, DownloadFolderThatIsALinkIsRemovedAsALink) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QDir().mkpath(outside.path() + QStringLiteral("/update"));
    for (const char *name : {"/kept.swf", "/update/journal"}) {
        QFile f(outside.path() + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("outside");
    }
    // The download folder is a link to a folder with content of its own, a journal-like file
    // included.
    ASSERT_TRUE(QFile::link(outside.path(), TupdateForm::DownloadFolder()));

    TupdateForm next;
    next.FormCreate();
    // The link is gone and nothing stands at the download folder's place, while the outside
    // content is untouched.
    EXPECT_FALSE(QFileInfo(TupdateForm::DownloadFolder()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    for (const char *name : {"/kept.swf", "/update/journal"}) {
        QFile f(outside.path() + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == "outside") << name;
    }

    Update u;
    u.files = {{QStringLiteral("data/main.swf"), "new main"}};
    publish(u);
    runUpdate();
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
    EXPECT_EQ(readFile(QStringLiteral("data/main.swf")), "new main");
}

struct ServiceCase {
    const char *name;
    // Passed to the service as --bad <value>; empty runs it as it normally behaves.
    const char *bad;
};
// Each row but Good makes the service misbehave one way; the run must fail and change nothing.
const ServiceCase serviceCases[] = {
    {"Good", ""},
    {"BadSignature", "bad-signature"},
    {"BadName", "bad-name"},
    {"Drop", "drop"},
    {"Endless", "endless"},
    // Its body is the signed file: only a client that takes a redirect's body for the file would apply it.
    {"Redirect", "redirect"},
};
// The publisher's own service (tools/update-service) and this updater agree on the reply and the manifest.
class UpdaterWithServiceTest : public UpdaterTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(UpdaterWithServiceTest, AppliesOnlyWhatTheServiceSigned) {
    const QString bad = QString::fromLatin1(GetParam().bad);
    // The service runs as a process of its own with a key of its own.
    ServiceProcess service(bad.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--bad"), bad});
    // Settings with the service's public key, then its signing text in place of this fixture's.
    writeSettings(service.publicKeyHex());
    InstallationSettings s = InstallationSettings::readFrom(m_folder + InstallationSettings::fileName());
    s.signingText = ServiceProcess::signingText();
    s.writeTo(m_folder + InstallationSettings::fileName());
    // A bank at 1.0 with a chap row, which the service's update changes and brings to 2.0.
    dbForm->UniConnection1.close();
    QFile::remove(m_folder + QStringLiteral("eQuorDB.db"));
    qv::testing::writeBank(m_folder + QStringLiteral("eQuorDB.db"), qv::testing::TestKey,
                           QStringLiteral("create table user(km text, version text);"
                                          "insert into user values('%1', '1.0');"
                                          "create table chap(cName text); insert into chap values('旧');")
                               .arg(Km));
    // The window now calls the service instead of this fixture's server.
    m_form->HTTPRIO1->URL = service.endpoint();
    m_form->HTTPRIO1->Namespace = ServiceProcess::ns();
    const auto before = snapshot();
    runUpdate();
    qv::data::Query q(dbForm->UniConnection1);
    const QString chapter =
        TdbCtl::ReadFirstField(q, QStringLiteral("select cName from chap"), QStringLiteral("cName"));
    if (bad.isEmpty()) {
        EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新完成"));
        EXPECT_EQ(readFile(QStringLiteral("data/new.swf")), QByteArray(3000, 'n'));
        EXPECT_EQ(bankVersion(), QStringLiteral("2.0"));
        EXPECT_EQ(chapter, QStringLiteral("新"));
    } else {
        EXPECT_EQ(uitest::lastBox().text, QStringLiteral("软件更新失败，请保持网络通畅，重新更新"));
        EXPECT_EQ(bankVersion(), QStringLiteral("1.0"));
        EXPECT_EQ(chapter, QStringLiteral("旧"));
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(QFileInfo::exists(TupdateForm::DownloadFolder()));
    }
}

INSTANTIATE_TEST_SUITE_P(Service, UpdaterWithServiceTest, ::testing::ValuesIn(serviceCases), caseName);

// Position and end are byte counts shown in MB (2^20 bytes) with two places. 1572864 of 3145728 is
// 1.50 of 3.00 MB, 50%. An end of 0 shows 0%. INT64_MAX - 1 of INT64_MAX shows 99%: the percentage
// is cut off, not rounded.
TEST(UpdaterProgress, TextIsExactAndDoesNotOverflow) {
    struct Case {
        qint64 position, end;
        const char *text;
    } cases[] = {
        {1572864, 3145728, "已下载:1.50MB,  总共:3.00MB,  约50%"},
        {3145728, 3145728, "已下载:3.00MB,  总共:3.00MB,  约100%"},
        {5, 0, "已下载:0.00MB,  总共:0.00MB,  约0%"},
        {qint64(1) << 61, qint64(1) << 62, "已下载:2199023255552.00MB,  总共:4398046511104.00MB,  约50%"},
        {INT64_MAX - 1, INT64_MAX, "已下载:8796093022208.00MB,  总共:8796093022208.00MB,  约99%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TupdateForm::ProgressText(c.position, c.end), QString::fromUtf8(c.text)) << c.position;
}

// Signs a manifest, reads it back, then refuses a changed version, a signature cut to 63 bytes and
// a key that is not hex.
TEST(UpdateManifest, RoundTripsAndRefusesTampering) {
    const KeyPair key = makeKey();
    qv::update::UpdateManifest m;
    m.module = Km;
    m.fromVersion = QStringLiteral("2.10");
    m.version = QStringLiteral("2.20");
    m.sql = {QStringLiteral("update t set x = '中'")};
    m.files = {{QStringLiteral("data/a.swf"), 3, QByteArray(64, 'a')}};
    const QByteArray json = m.toJson();
    const QByteArray sig = qv::update::signManifest(json, key.pem);
    const auto back = qv::update::verifyManifest(json, sig, key.publicHex);
    EXPECT_EQ(back.sql, m.sql);
    ASSERT_EQ(back.files.size(), 1);
    EXPECT_EQ(back.files.first().sha256, m.files.first().sha256);
    QByteArray tampered = json;
    tampered.replace("2.20", "2.21");
    EXPECT_THROW(qv::update::verifyManifest(tampered, sig, key.publicHex), qv::Error);
    EXPECT_THROW(qv::update::verifyManifest(json, sig.left(63), key.publicHex), qv::Error);
    EXPECT_THROW(qv::update::verifyManifest(json, sig, QStringLiteral("zz")), qv::Error);
    // Not parsed: an array, an unknown format and a negative file size.
    for (const char *bad :
         {"[]", "{\"format\":2}",
          "{\"format\":1,\"module\":\"m\",\"fromVersion\":\"1\",\"version\":\"2\",\"sql\":[],"
          "\"files\":[{\"name\":\"a\",\"size\":-1,\"sha256\":\"\"}]}"})
        EXPECT_THROW(qv::update::UpdateManifest::parse(bad), qv::Error) << bad;
}

} // namespace

int main(int argc, char **argv) {
    qv::ui::Application app(argc, argv);
    // The SOAP service is registered before any test builds a window.
    RegisterService1Soap();
    // Saved before any SetUp replaces it with the short test limits.
    shippedDownloadLimits = TupdateForm::DownloadLimits;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "updater_test.moc"
