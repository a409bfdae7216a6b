/*
 * Runs the update service binary as a child process for tests, over either a generated update
 * folder or paths the caller supplies. The default constructor builds the whole input inside the
 * object's QTemporaryDir, then calls start. The input is update.json, a 3000-byte data file, a
 * fresh Ed25519 signing key, and installation.ini, whose verify key is that key's public half.
 * start passes the paths and a request-log path on the command line, waits for the first stdout
 * line "listening on <url>" and keeps the URL. requests() reads the log back; the destructor kills
 * the process.
 */
#include "tests/update/ServiceProcess.h"

#include "engine/InstallationSettings.h"
#include "platform/Error.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

void write(const QString &path, const QByteArray &content) {
    // Missing parent folders are created first; a failed open or a short write throws qv::Error
    // naming the path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw qv::Error(QStringLiteral("cannot write %1").arg(path));
}

// Writes a fresh Ed25519 private key as PEM; returns the public half as hex.
QString writeKey(const QString &path) {
    // The function-pointer deleters free the OpenSSL objects on every throw path as well.
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX *)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY *raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
        throw qv::Error(QStringLiteral("keygen failed"));
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> key(raw, &EVP_PKEY_free);
    std::unique_ptr<BIO, void (*)(BIO *)> bio(BIO_new(BIO_s_mem()), &BIO_free_all);
    // Writes the private key as unencrypted PEM into a memory BIO. The buffer from
    // BIO_get_mem_data belongs to the BIO, so it is copied into a QByteArray before the BIO is
    // freed.
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    write(path, QByteArray(data, static_cast<qsizetype>(size)));
    // An Ed25519 public key is 32 bytes, returned as 64 lowercase hex characters.
    unsigned char pub[32];
    size_t pubSize = sizeof(pub);
    EVP_PKEY_get_raw_public_key(key.get(), pub, &pubSize);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(pub), 32).toHex());
}

} // namespace

ServiceProcess::ServiceProcess(const QStringList &extra) {
    const QString dir = m_dir.path();
    // The second note holds a literal backslash-r backslash-n, not a line break.
    write(dir + QStringLiteral("/content/update.json"),
          QJsonDocument(
              QJsonObject{{QStringLiteral("module"), QStringLiteral("中文Excel 2003")},
                          {QStringLiteral("version"), QStringLiteral("2.0")},
                          {QStringLiteral("fromVersions"), QJsonArray{QStringLiteral("1.0")}},
                          {QStringLiteral("sql"), QJsonArray{QStringLiteral("update chap set cName='新'")}},
                          {QStringLiteral("notes"),
                           QJsonArray{QStringLiteral("第一条"), QStringLiteral("A\\r\\nB")}}})
              .toJson());
    write(dir + QStringLiteral("/content/files/data/new.swf"), QByteArray(3000, 'n'));
    // The key is written before the settings so its public half can go into updateVerifyKey.
    m_publicKey = writeKey(dir + QStringLiteral("/signing.key"));
    InstallationSettings settings;
    settings.bankKey = qv::testing::TestKey;
    settings.appTitle = QStringLiteral("t");
    settings.flashDownloadPage = QStringLiteral("t");
    settings.updateHost = QStringLiteral("http://127.0.0.1:1");
    settings.updateNamespace = ns();
    settings.signingText = signingText();
    settings.updateVerifyKey = m_publicKey;
    settings.writeTo(dir + QStringLiteral("/installation.ini"));

    // The caller's extra options are appended after the fixed ones.
    start(dir + QStringLiteral("/content"), dir + QStringLiteral("/installation.ini"),
          dir + QStringLiteral("/signing.key"), extra);
}

// Uses the caller's files as they are; m_dir still holds the request log.
ServiceProcess::ServiceProcess(const QString &content, const QString &settings, const QString &signingKey) {
    start(content, settings, signingKey, {});
}

void ServiceProcess::start(const QString &content, const QString &settings, const QString &signingKey,
                           const QStringList &extra) {
    m_process.setProgram(QStringLiteral(QUORVANE_BINARY_DIR "/bin/quorvane-update-service"));
    m_process.setArguments(QStringList{QStringLiteral("--content"), content, QStringLiteral("--settings"),
                                       settings, QStringLiteral("--signing-key"), signingKey,
                                       QStringLiteral("--log"),
                                       m_dir.path() + QStringLiteral("/requests.log")} +
                           extra);
    // Stderr goes to the test's own stderr, which keeps stdout free for the port line read below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        throw qv::Error(QStringLiteral("the update service did not start"));
    // Waits until a whole line is available; each wait lasts at most 10 seconds, and a timeout
    // throws.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(10000))
            throw qv::Error(QStringLiteral("the update service did not report its port"));
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const QString prefix = QStringLiteral("listening on ");
    if (!line.startsWith(prefix))
        throw qv::Error(QStringLiteral("unexpected first line: ") + line);
    m_base = line.mid(prefix.size());
}

ServiceProcess::~ServiceProcess() {
    // The wait lets the process exit before m_dir, which is declared first and destroyed last,
    // removes the folder.
    m_process.kill();
    m_process.waitForFinished(5000);
}

// Returns an empty list when no log exists. Blank lines, such as the one after the final newline,
// are skipped, and a line that is not a JSON object gives an empty QJsonObject.
QList<QJsonObject> ServiceProcess::requests() const {
    QList<QJsonObject> out;
    QFile file(m_dir.path() + QStringLiteral("/requests.log"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    return out;
}
