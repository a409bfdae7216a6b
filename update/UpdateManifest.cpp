/*
 * Reads, writes, signs and checks the publisher's update manifest. parse() turns JSON into an
 * UpdateManifest and raises qv::Error through fail(); readManifestFile() checks one file entry and
 * returns a reason instead of raising, so a caller can decide what to do with a bad entry.
 * verifyManifest() checks the Ed25519 signature over the exact JSON bytes before it parses
 * anything, and signManifest() makes such a signature from a PEM private key. fileSha256() gives a
 * file's digest in the same lower-case hex form the manifest stores, so the two can be compared
 * byte for byte.
 */
#include "update/UpdateManifest.h"

#include "platform/Error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace qv::update {

namespace {

// Every refusal from parsing or verifying carries the same prefix, so the caller can show the
// message as it stands.
[[noreturn]] void fail(const QString &why) {
    throw qv::Error(QStringLiteral("The update manifest is refused: %1").arg(why));
}

using Key = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)>;

// Both the length and the alphabet must match exactly: upper-case digits are refused, so "AB"
// fails where "ab" passes.
bool isLowerHex(const QByteArray &text, int length) {
    if (text.size() != length)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A missing key and a value of another JSON type are both refused the same way.
QString requireString(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        fail(QStringLiteral("it lacks the text %1").arg(QLatin1String(key)));
    return value.toString();
}

} // namespace

// The fields are checked in order, name, then size, then sha256, and the first failure sets
// reason; file may be partly filled when false is returned.
bool readManifestFile(const QJsonObject &object, UpdateManifestFile &file, QString &reason) {
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString()) {
        reason = QStringLiteral("it lacks the text name");
        return false;
    }
    file.name = name.toString();
    const QJsonValue size = object.value(QStringLiteral("size"));
    // A missing or non-numeric size turns into -1 and is refused by the range check below.
    const double sizeValue = size.toDouble(-1);
    // Sizes beyond 2^53 cannot be told apart in JSON numbers; no update file comes near that.
    if (!size.isDouble() || sizeValue < 0 || sizeValue > 9007199254740992.0 ||
        sizeValue != static_cast<double>(static_cast<qint64>(sizeValue))) {
        reason = QStringLiteral("the size of %1 is invalid").arg(file.name);
        return false;
    }
    file.size = static_cast<qint64>(sizeValue);
    const QJsonValue sha256 = object.value(QStringLiteral("sha256"));
    if (!sha256.isString()) {
        reason = QStringLiteral("it lacks the text sha256");
        return false;
    }
    // Characters outside Latin-1 are lost in this conversion, so a name with them cannot yield 64
    // valid hex digits and is refused below.
    file.sha256 = sha256.toString().toLatin1();
    if (!isLowerHex(file.sha256, 64)) {
        reason = QStringLiteral("the sha256 of %1 is invalid").arg(file.name);
        return false;
    }
    return true;
}

QByteArray UpdateManifest::toJson() const {
    QJsonArray sqlArray;
    for (const QString &statement : sql)
        sqlArray.append(statement);
    QJsonArray fileArray;
    for (const UpdateManifestFile &f : files)
        fileArray.append(QJsonObject{{QStringLiteral("name"), f.name},
                                     {QStringLiteral("size"), static_cast<double>(f.size)},
                                     {QStringLiteral("sha256"), QString::fromLatin1(f.sha256)}});
    const QJsonObject root{{QStringLiteral("format"), Format},
                           {QStringLiteral("module"), module},
                           {QStringLiteral("fromVersion"), fromVersion},
                           {QStringLiteral("version"), version},
                           {QStringLiteral("sql"), sqlArray},
                           {QStringLiteral("files"), fileArray}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

UpdateManifest UpdateManifest::parse(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("it is no JSON object"));
    const QJsonObject root = document.object();
    // A missing format, a text format or a fractional one all read as -1, so all of them are
    // refused.
    if (root.value(QStringLiteral("format")).toInt(-1) != Format)
        fail(QStringLiteral("its format is not 1"));
    UpdateManifest manifest;
    manifest.module = requireString(root, "module");
    manifest.fromVersion = requireString(root, "fromVersion");
    manifest.version = requireString(root, "version");
    const QJsonValue sqlValue = root.value(QStringLiteral("sql"));
    const QJsonValue filesValue = root.value(QStringLiteral("files"));
    if (!sqlValue.isArray() || !filesValue.isArray())
        fail(QStringLiteral("sql or files is no list"));
    for (const QJsonValue &statement : sqlValue.toArray()) {
        if (!statement.isString())
            fail(QStringLiteral("a statement is no text"));
        manifest.sql.append(statement.toString());
    }
    for (const QJsonValue &item : filesValue.toArray()) {
        UpdateManifestFile file;
        QString reason;
        // An item that is not an object reads as an empty object, which fails on its missing name.
        if (!readManifestFile(item.toObject(), file, reason))
            fail(reason);
        // Each check scans the entries read so far, so an exact repeat of a name is refused. Names
        // that differ only in case pass.
        if (manifest.file(file.name))
            fail(QStringLiteral("%1 is listed twice").arg(file.name));
        manifest.files.append(file);
    }
    return manifest;
}

const UpdateManifestFile *UpdateManifest::file(const QString &name) const {
    for (const UpdateManifestFile &f : files)
        if (f.name == name)
            return &f;
    return nullptr;
}

QByteArray signManifest(const QByteArray &json, const QByteArray &privateKeyPem) {
    std::unique_ptr<BIO, int (*)(BIO *)> bio(
        BIO_new_mem_buf(privateKeyPem.constData(), static_cast<int>(privateKeyPem.size())), &BIO_free);
    if (!bio)
        throw qv::Error(QStringLiteral("Out of memory reading the signing key"));
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw qv::Error(QStringLiteral("The signing key is no Ed25519 private key"));
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // An Ed25519 signature is always 64 bytes; length is reset by the signing call and checked
    // again below.
    QByteArray signature(64, '\0');
    size_t length = static_cast<size_t>(signature.size());
    // Ed25519 signs the message in one pass with no separate digest, so the digest type is null
    // and the one-shot EVP_DigestSign is used.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(json.constData()),
                       static_cast<size_t>(json.size())) != 1 ||
        length != 64)
        throw qv::Error(QStringLiteral("The manifest cannot be signed"));
    return signature;
}

UpdateManifest verifyManifest(const QByteArray &json, const QByteArray &signature,
                              const QString &publicKeyHex) {
    // Blanks around the key and upper-case digits are accepted here. 64 hex digits become the 32
    // raw bytes Ed25519 needs.
    const QByteArray hex = publicKeyHex.trimmed().toLatin1().toLower();
    if (!isLowerHex(hex, 64))
        fail(QStringLiteral("the verification key is no Ed25519 public key"));
    const QByteArray raw = QByteArray::fromHex(hex);
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char *>(raw.constData()),
                                        static_cast<size_t>(raw.size())),
            &EVP_PKEY_free);
    if (!key)
        fail(QStringLiteral("the verification key is no Ed25519 public key"));
    if (signature.size() != 64)
        fail(QStringLiteral("the signature is not 64 bytes"));
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                         static_cast<size_t>(signature.size()),
                         reinterpret_cast<const unsigned char *>(json.constData()),
                         static_cast<size_t>(json.size())) != 1)
        fail(QStringLiteral("the signature does not match"));
    // Parsing comes only after the signature matches, so no field of an unsigned manifest is ever
    // acted on.
    return UpdateManifest::parse(json);
}

QByteArray fileSha256(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw qv::Error(QStringLiteral("%1 cannot be read").arg(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw qv::Error(QStringLiteral("%1 cannot be read").arg(path));
    // A 32-byte digest becomes 64 lower-case hex digits, the same form isLowerHex requires of a
    // manifest's sha256.
    return hash.result().toHex();
}

} // namespace qv::update
