#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The real update service (tools/update-service) on 127.0.0.1 over a small update folder: module
// "中文Excel 2003", version "2.0", one statement, one file data/new.swf, two notes; signed by a key of its
// own.
class ServiceProcess {
public:
    static QString signingText() { return QStringLiteral("ABCDEFGHIJKLMNOPQ"); }
    static QString ns() { return QStringLiteral("http://tempuri.org/"); }

    // extra: further command-line options, e.g. {"--bad", "fault"}.
    explicit ServiceProcess(const QStringList &extra = {});
    // The service over the update content of an installation, with the installation's settings and the
    // publisher's signing key (as tools/sample writes them).
    ServiceProcess(const QString &content, const QString &settings, const QString &signingKey);
    ~ServiceProcess();

    QString baseUrl() const { return m_base; }
    QString endpoint() const { return m_base + QStringLiteral("/Service.asmx"); }
    QString publicKeyHex() const { return m_publicKey; }
    QString folder() const { return m_dir.path(); }
    // The requests the service received, one JSON object each.
    QList<QJsonObject> requests() const;

private:
    void start(const QString &content, const QString &settings, const QString &signingKey,
               const QStringList &extra);

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_base;
    QString m_publicKey;
};
