/*
 * Compares the version reported by the update service with the one stored in the bank. A newer
 * server version starts the updater from the program folder; otherwise the candidate is told the
 * bank is current. Every failure along the way ends in one logged warning and the network error
 * box: the bank, a missing client, the call or an unreadable version.
 */
#include "engine/ctlModel.h"

#include "engine/Kelv.h"
#include "platform/Error.h"
#include "platform/os/Processes.h"
#include "platform/ui/MessageBox.h"
#include "update/Service.h"
#include "update/share.h"

#include <QLoggingCategory>

#include <cmath>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcVersionCheck, "quorvane.update")

// A version as the bank and the service write it: a decimal number with "." as separator.
double readVersion(const QString &text, const char *whose) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Text that does not parse, or that parses to infinity or NaN, raises an error. Surrounding
    // spaces are allowed, so " 2.1 " reads as 2.1.
    if (!ok || !std::isfinite(value))
        throw qv::Error(
            QStringLiteral("The %1 version \"%2\" is not a number").arg(QLatin1String(whose), text));
    return value;
}

} // namespace

void TCtl::CheckOnlineVersion() {
    try {
        const QString km = ReadField(QStringLiteral("select km from user;"), QStringLiteral("km"));
        if (!shareForm)
            throw qv::Error(QStringLiteral("The web-service client does not exist"));
        const QString reply = shareForm->HTTPRIO1->service()->NewGetVersionNO(km);
        // Only the first "|"-separated piece is the version. An empty reply gives an empty piece,
        // which readVersion rejects.
        const QStringList pieces = TKelv::Split(reply, QStringLiteral("|"));
        const double online = readVersion(pieces.value(0), "server");
        const double local = readVersion(
            ReadField(QStringLiteral("select version from user;"), QStringLiteral("version")), "bank");
        // Versions compare as numbers: server "2.1" against bank "2.0" starts the updater, while
        // an equal or lower version shows the up-to-date box.
        if (online > local) {
            // Whether it started is not reported: a missing updater is the installation's matter.
            qv::os::startProgram(QStringLiteral("upDateDown.exe"), TKelv::ProgramFolder());
        } else {
            qv::ui::messageBox(QStringLiteral("升级提示"), QStringLiteral("已经是最新版本，暂无升级"),
                               qv::ui::Icon::Information, qv::ui::Buttons::Ok);
        }
    } catch (const std::exception &e) {
        qCWarning(lcVersionCheck).noquote() << "the version check failed:" << e.what();
        qv::ui::messageBox(QStringLiteral("错误提示"), QStringLiteral("网络异常，无法连接升级服务器"),
                           qv::ui::Icon::Error, qv::ui::Buttons::Ok);
    }
}
