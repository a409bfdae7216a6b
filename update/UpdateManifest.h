#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv::update {

// The publisher's signed list of an update: every downloaded file with its size and SHA-256, the statements
// and the new bank version. The updater runs nothing and copies nothing that it does not cover.
struct UpdateManifestFile {
    QString name; // exactly as the reply names it
    qint64 size = 0;
    QByteArray sha256; // 64 lower-case hex digits
};

struct UpdateManifest {
    static constexpr int Format = 1;
    static QString jsonName() { return QStringLiteral("update.manifest.json"); }
    static QString signatureName() { return QStringLiteral("update.manifest.sig"); }

    QString module;
    QString fromVersion;
    QString version;
    QStringList sql;
    QList<UpdateManifestFile> files;

    // UTF-8 JSON in the agreed form; parse() raises qv::Error on anything else.
    QByteArray toJson() const;
    static UpdateManifest parse(const QByteArray &json);

    const UpdateManifestFile *file(const QString &name) const;
};

// Ed25519 over the exact bytes of the JSON. The private key is PEM text; the public key is 32 bytes as hex.
// Both raise qv::Error; verify() also when the signature does not match.
QByteArray signManifest(const QByteArray &json, const QByteArray &privateKeyPem);
UpdateManifest verifyManifest(const QByteArray &json, const QByteArray &signature,
                              const QString &publicKeyHex);

// One file of an update as the manifest and the updater's journal write it: {"name", "size", "sha256"}.
// False, with the reason, for an object of any other form.
bool readManifestFile(const QJsonObject &object, UpdateManifestFile &file, QString &reason);

// Lower-case hex SHA-256 of a file's content; raises qv::Error when it cannot be read.
QByteArray fileSha256(const QString &path);

} // namespace qv::update
