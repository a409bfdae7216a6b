/*
 * Provides the tool's two secrets: random text for the installation settings, and the Ed25519 key
 * that signs update files. loadOrCreateSigningKey uses readKey when the PEM file exists, or
 * makeKey followed by writeKey when it does not, and then returns the public half as hex. Each
 * in-memory PEM byte array is wiped with OPENSSL_cleanse once it has been used. Failures throw
 * qv::Error through fail.
 */
#include "tools/sample/SampleSecrets.h"

#include "platform/Error.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <memory>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <unistd.h>

namespace qv::sample {

namespace {

using Key = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)>;
using Bio = std::unique_ptr<BIO, void (*)(BIO *)>;

[[noreturn]] void fail(const QString &text) {
    throw qv::Error(text);
}

// Reads the whole PEM file into memory and parses it through a memory BIO; a file that parses but
// holds another key type fails the same way as one that does not parse.
Key readKey(const QString &pemPath) {
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("The signing key %1 cannot be read").arg(pemPath));
    QByteArray pem = file.readAll();
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free_all);
    if (!bio)
        fail(QStringLiteral("Out of memory reading the signing key"));
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // The PEM copy is wiped right after parsing and before the type check, so it is cleared on
    // both the success path and the failure path.
    OPENSSL_cleanse(pem.data(), static_cast<std::size_t>(pem.size()));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        fail(QStringLiteral("%1 holds no Ed25519 private key").arg(pemPath));
    return key;
}

Key makeKey() {
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX *)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY *raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
        fail(QStringLiteral("Unable to make an Ed25519 key"));
    return Key(raw, &EVP_PKEY_free);
}

void writeKey(const QString &pemPath, EVP_PKEY *key) {
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free_all);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail(QStringLiteral("Unable to encode the signing key"));
    // BIO_ctrl_pending gives the number of encoded bytes waiting in the memory BIO, so the buffer
    // is sized to take them all in one read.
    QByteArray pem(static_cast<qsizetype>(BIO_ctrl_pending(bio.get())), '\0');
    if (BIO_read(bio.get(), pem.data(), static_cast<int>(pem.size())) != pem.size())
        fail(QStringLiteral("Unable to encode the signing key"));

    // Created owner-only, never readable by others even for a moment.
    const QByteArray name = QFile::encodeName(pemPath);
    // O_EXCL makes the open fail if a file already exists at the path, so this call does not write
    // over an existing key file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ok = ::write(fd, pem.constData(), static_cast<std::size_t>(pem.size())) == pem.size();
        // close runs even when the write fell short, and a failure of either marks the whole write
        // as failed.
        ok = ::close(fd) == 0 && ok;
    }
    OPENSSL_cleanse(pem.data(), static_cast<std::size_t>(pem.size()));
    if (!ok) {
        QFile::remove(pemPath);
        fail(QStringLiteral("Unable to write the signing key %1").arg(pemPath));
    }
}

} // namespace

// Each character is picked independently and uniformly from the 62 letters and digits; a length of
// 0 gives an empty string.
QString randomText(int length) {
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const int size = static_cast<int>(sizeof(Alphabet)) - 1;
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(size)]));
    return text;
}

QString loadOrCreateSigningKey(const QString &pemPath) {
    Key key(nullptr, &EVP_PKEY_free);
    if (QFile::exists(pemPath)) {
        key = readKey(pemPath);
    } else {
        key = makeKey();
        writeKey(pemPath, key.get());
    }
    // An Ed25519 public key is 32 bytes, and the size is checked, so the returned hex text is
    // always 64 lower-case characters.
    unsigned char raw[32];
    std::size_t rawSize = sizeof(raw);
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &rawSize) != 1 || rawSize != sizeof(raw))
        fail(QStringLiteral("Unable to read the public half of the signing key"));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), sizeof(raw)).toHex());
}

} // namespace qv::sample
