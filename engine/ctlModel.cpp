#include "engine/ctlModel.h"

#include "engine/Kelv.h"
#include "engine/dbModel.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/os/IniFile.h"
#include "platform/os/Processes.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "screens/Main.h"
#include "screens/viewModel.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <exception>
#include <filesystem>
#include <system_error>

Tview *View = nullptr;
bool PlayPressed = false;
bool UpdateOfferAnswered = false;

using qv::data::Query;

namespace {
Q_LOGGING_CATEGORY(lcUpdate, "quorvane.update")
} // namespace

namespace {
void startOutsideUpdater() {
    // Whether it started is not reported: a missing updater is the installation's matter.
    qv::os::startProgram(QStringLiteral("upDateDown.exe"), TKelv::ProgramFolder());
}

void terminateApplication() {
    if (auto *app = qv::ui::Application::instance())
        app->terminate();
}
} // namespace

void TCtl::Init() {
    if (!View)
        View = new Tview;
    FQids.clear();
}

QString TCtl::ReadIni(const QString &fileName, const QString &section, const QString &key,
                      const QString &def) {
    return qv::os::IniFile(TKelv::ProgramFolder() + fileName).readString(section, key, def);
}

void TCtl::WriteIni(const QString &fileName, const QString &section, const QString &key,
                    const QString &value) {
    qv::os::IniFile(TKelv::ProgramFolder() + fileName).writeString(section, key, value);
}

QString TCtl::ReadField(const QString &sql, const QString &fieldName) {
    Query query(dbForm->UniConnection1);
    return TdbCtl::ReadFirstField(query, sql, fieldName);
}

QString TCtl::LocalBankVersion() {
    return TdbCtl::GetVersion();
}

void TCtl::StartupCheck() {
    QString tid = QStringLiteral("0");
    try {
        Query query(dbForm->UniConnection1);
        tid = TdbCtl::ReadFirstField(query, QStringLiteral("select TID from type"), QStringLiteral("TID"));
    } catch (const std::exception &e) {
        // Counts as a bank without a class; the candidate sees the read-failure message, the log the cause.
        qCWarning(lcBank).noquote() << "the base resolution class could not be read:" << e.what();
        tid = QStringLiteral("0");
    }
    bool whole = false;
    FTid = tid.toInt(&whole);
    if (!whole)
        FTid = 0;
    // A bank that did not answer while the main window was made has answered now: its menu is made now,
    // or the bank counts as unreadable. A menu whose commands do nothing is never left running.
    if (FTid != 0 && MainForm && !MainForm->CommandListsMade()) {
        try {
            MainForm->MakeCommandLists();
        } catch (const std::exception &e) {
            qCWarning(lcBank).noquote() << "the main menu could not be made from the bank:" << e.what();
            FTid = 0;
        }
    }

    if (FTid == 0) {
        qv::ui::messageBox(QStringLiteral("读取数据文件失败"), QStringLiteral("提示"), qv::ui::Icon::None,
                           qv::ui::Buttons::Ok);
        terminateApplication();
    } else if (FTid == 1 && TKelv::ScreenFit(1) == FitTooSmall) {
        qv::ui::messageBox(QString(),
                           QStringLiteral("软件运行所需的最低分辨率为800*600,请设置分辨率后重新打开软件"),
                           qv::ui::Icon::None, qv::ui::Buttons::Ok);
        terminateApplication();
    } else if (FTid == 2 && TKelv::ScreenFit(2) == FitTooSmall) {
        qv::ui::messageBox(QString(),
                           QStringLiteral("软件运行所需的最低分辨率为1024*768,请设置分辨率后重新打开软件"),
                           qv::ui::Icon::None, qv::ui::Buttons::Ok);
        terminateApplication();
    }
}

void TCtl::OfferUpdate(TShockwaveFlash *movie) {
    if (UpdateOfferAnswered || !movie)
        return;
    movie->CallFunction(Tview::Request(QStringLiteral("updateTrue"), QStringLiteral("1")));
}

void TCtl::UpdateNow() {
    const int answer =
        qv::ui::messageBox(QStringLiteral("升级提示"), QStringLiteral("发现新版本，是否立即更新"),
                           qv::ui::Icon::None, qv::ui::Buttons::YesNo);
    if (answer == qv::ui::Yes)
        startOutsideUpdater();
    UpdateOfferAnswered = true;
}

void TCtl::UpdateNo() {
    UpdateOfferAnswered = true;
}

void TCtl::OpenSettings() {
    Tview::ShowSettings();
}

void TCtl::SwapUpdater() {
    // The hand-off starts the updater as "upDateDown.exe" or, on this platform, as "upDateDown"; a new one
    // may come under either name.
    static const struct {
        const char *newName;
        const char *oldName;
    } pairs[] = {{"upDateDownNew.exe", "upDateDown.exe"}, {"upDateDownNew", "upDateDown"}};
    bool killed = false;
    for (const auto &pair : pairs) {
        const QString newPath = TKelv::ProgramFolder() + QLatin1String(pair.newName);
        const QString oldPath = TKelv::ProgramFolder() + QLatin1String(pair.oldName);
        try {
            if (!QFile::exists(newPath))
                continue;
            if (!killed) {
                TKelv::KillProcessByExe(QStringLiteral("upDateDown.exe"));
                killed = true;
            }
            // An update brings the new updater as a plain file; it must stay as runnable as the old one.
            if (QFileInfo::exists(oldPath))
                QFile::setPermissions(newPath, QFile::permissions(newPath) | QFile::permissions(oldPath));
            // One rename over the old file: there is never a moment without an updater, and a rename that
            // fails leaves the old one as it was.
            std::error_code error;
            std::filesystem::rename(std::filesystem::path(QFile::encodeName(newPath).toStdString()),
                                    std::filesystem::path(QFile::encodeName(oldPath).toStdString()), error);
            if (error)
                qCWarning(lcUpdate).noquote()
                    << "could not put" << newPath << "in place of" << oldPath << ":"
                    << QString::fromStdString(error.message()) << "; the next start tries again";
        } catch (const std::exception &e) {
            // A failed swap is tried again at the next start.
            qCWarning(lcUpdate).noquote() << "could not put" << newPath << "in place of" << oldPath << ":"
                                          << QString::fromUtf8(e.what()) << "; the next start tries again";
        }
    }
}
