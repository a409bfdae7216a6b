#include "engine/InstallationSettings.h"

#include "engine/Kelv.h"
#include "platform/Error.h"
#include "platform/os/IniFile.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString Section = QStringLiteral("installation");
}

QString InstallationSettings::fileName() {
    return QStringLiteral("installation.ini");
}

InstallationSettings InstallationSettings::read() {
    return readFrom(TKelv::ProgramFolder() + fileName());
}

InstallationSettings InstallationSettings::readFrom(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw qv::Error(QStringLiteral("The installation settings file %1 cannot be read").arg(path));
    file.close();
    const qv::os::IniFile ini(path, qv::os::IniFile::Encoding::Utf8);
    InstallationSettings s;
    s.bankKey = ini.readString(Section, QStringLiteral("BankKey"), {});
    s.appTitle = ini.readString(Section, QStringLiteral("AppTitle"), {});
    s.flashDownloadPage = ini.readString(Section, QStringLiteral("FlashDownloadPage"), {});
    s.updateHost = ini.readString(Section, QStringLiteral("UpdateHost"), {});
    s.updateNamespace = ini.readString(Section, QStringLiteral("UpdateNamespace"), {});
    s.signingText = ini.readString(Section, QStringLiteral("SigningText"), {});
    s.updateVerifyKey = ini.readString(Section, QStringLiteral("UpdateVerifyKey"), {});
    return s;
}

void InstallationSettings::writeTo(const QString &path) const {
    QFile::remove(path);
    {
        // Create it private before any secret goes in.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw qv::Error(QStringLiteral("Unable to create %1").arg(path));
    }
    const qv::os::IniFile ini(path, qv::os::IniFile::Encoding::Utf8);
    ini.writeString(Section, QStringLiteral("AppTitle"), appTitle);
    ini.writeString(Section, QStringLiteral("FlashDownloadPage"), flashDownloadPage);
    ini.writeString(Section, QStringLiteral("UpdateHost"), updateHost);
    ini.writeString(Section, QStringLiteral("UpdateNamespace"), updateNamespace);
    ini.writeString(Section, QStringLiteral("BankKey"), bankKey);
    ini.writeString(Section, QStringLiteral("SigningText"), signingText);
    ini.writeString(Section, QStringLiteral("UpdateVerifyKey"), updateVerifyKey);
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw qv::Error(QStringLiteral("Unable to restrict %1 to its owner").arg(path));
}
