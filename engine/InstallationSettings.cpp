/*
 * Loads and stores the installation's settings file. readFrom reads the file whole and tells a
 * missing file from an unreadable one. It then narrows the file's permissions to the owner and
 * takes seven keys from the [installation] section of the bytes already read. After that it wipes
 * those bytes and checks the bank key's length, and any failure along the way raises qv::Error.
 * writeTo builds the same section as CRLF lines and replaces the file under a lock with mode 0600,
 * wiping its buffer whether the write succeeds or throws.
 */
#include "engine/InstallationSettings.h"

#include "engine/Kelv.h"
#include "platform/Error.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/IniFile.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "quorvane.settings")

const QString Section = QStringLiteral("installation");
// Counted in code points (toUcs4), so a character outside the basic plane counts once, not as two
// UTF-16 units.
constexpr qsizetype BankKeyLength = 30;

// The file holds secrets: one that others may read is closed to them when it is ours to change.
void restrictToOwner(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Nothing changes when stat fails, when no group or other bits are set, or when the effective
    // user doesn't own the file.
    if (::stat(name.constData(), &st) != 0 || (st.st_mode & 077) == 0 || st.st_uid != ::geteuid())
        return;
    // Keeping only the owner bits turns, for example, 0644 into 0600.
    if (::chmod(name.constData(), st.st_mode & S_IRWXU) != 0)
        qCWarning(lcSettings) << "cannot restrict" << path << "to its owner:" << std::strerror(errno);
}

} // namespace

QString InstallationSettings::fileName() {
    return QStringLiteral("installation.ini");
}

InstallationSettings InstallationSettings::read() {
    return readFrom(TKelv::ProgramFolder() + fileName());
}

InstallationSettings InstallationSettings::readFrom(const QString &path) {
    QByteArray content;
    QString reason;
    if (!qv::os::readWholeFile(path, content, reason)) {
        // An empty reason is taken as a missing file; any other reason is quoted in the message.
        if (reason.isEmpty())
            throw qv::Error(QStringLiteral("安装设置文件 %1 不存在").arg(path));
        throw qv::Error(QStringLiteral("安装设置文件 %1 无法读取：%2").arg(path, reason));
    }
    restrictToOwner(path);
    if (content.trimmed().isEmpty())
        throw qv::Error(QStringLiteral("安装设置文件 %1 是空的").arg(path));

    const qv::os::IniFile ini(path, qv::os::IniFile::Encoding::Utf8);
    // The texts name the key and never its value: several values are secrets.
    const auto value = [&](const QString &key) {
        const std::optional<QString> v = ini.valueIn(content, Section, key);
        if (!v)
            throw qv::Error(QStringLiteral("安装设置文件 %1 缺少 %2").arg(path, key));
        return *v;
    };
    InstallationSettings s;
    s.appTitle = value(QStringLiteral("AppTitle"));
    s.flashDownloadPage = value(QStringLiteral("FlashDownloadPage"));
    s.updateHost = value(QStringLiteral("UpdateHost"));
    s.updateNamespace = value(QStringLiteral("UpdateNamespace"));
    s.bankKey = value(QStringLiteral("BankKey"));
    s.signingText = value(QStringLiteral("SigningText"));
    s.updateVerifyKey = value(QStringLiteral("UpdateVerifyKey"));
    // The raw bytes are overwritten once every key is read, before the length check, which can
    // still throw.
    content.fill('\0');
    if (s.bankKey.toUcs4().size() != BankKeyLength)
        throw qv::Error(QStringLiteral("安装设置文件 %1 中的 BankKey 应为 %2 个字符")
                            .arg(path, QString::number(BankKeyLength)));
    return s;
}

void InstallationSettings::writeTo(const QString &path) const {
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("AppTitle"), appTitle},
        {QStringLiteral("FlashDownloadPage"), flashDownloadPage},
        {QStringLiteral("UpdateHost"), updateHost},
        {QStringLiteral("UpdateNamespace"), updateNamespace},
        {QStringLiteral("BankKey"), bankKey},
        {QStringLiteral("SigningText"), signingText},
        {QStringLiteral("UpdateVerifyKey"), updateVerifyKey},
    };
    QByteArray text = QByteArrayLiteral("[") + Section.toUtf8() + QByteArrayLiteral("]\r\n");
    for (const auto &[key, value] : entries)
        text += key.toUtf8() + '=' + value.toUtf8() + QByteArrayLiteral("\r\n");
    const qv::os::FileLock lock(path);
    try {
        qv::os::replaceFile(path, text, 0600);
    } catch (...) {
        text.fill('\0');
        throw;
    }
    text.fill('\0');
}
