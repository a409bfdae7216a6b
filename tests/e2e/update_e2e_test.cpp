// The in-place update on the real engine, on a fresh sample installation and its update service: the
// settings dialog's "马上升级" finds a newer version and hands over to upDateDown, a process of its own,
// whose "立即更新" applies the update and starts the program again through `start`; the program started again
// shows the new bank version, and its own "马上升级" finds nothing newer.
#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/os/Processes.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Main.h"
#include "screens/setting.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/UpdateE2eReport.h"
#include "tests/update/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace uitest = qv::ui::testing;

namespace {

// A hard link where the file system allows it, else a copy: the programs are large.
bool placeProgram(const QString &from, const QString &to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
}

// The processes of the chain this test set going that are still running: those whose executable lies in
// the installation.
QList<pid_t> processesIn(const QString &folder) {
    QList<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&isPid));
        if (!isPid || pid == ::getpid())
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (!exe.isEmpty() && QFileInfo(exe).absolutePath() == QFileInfo(folder).absoluteFilePath())
            found.append(pid);
    }
    return found;
}

TEST(Update, TheSettingsDialogsUpdateAppliesTheNewerVersionAndTheProgramStartedAgainShowsIt) {
    // Inside the build folder, so the programs can be linked rather than copied.
    const e2e::SampleRun run(e2e::RunOptions().withUpdateContent().inFolder(
        QStringLiteral(QUORVANE_BINARY_DIR "/update-e2e-XXXXXX")));
    ASSERT_EQ(run.error(), "");
    const QString program = run.program();
    const QString content = run.path(QStringLiteral("update-content"));
    const QString signingKey = run.path(QStringLiteral("signing.key"));
    ASSERT_TRUE(
        placeProgram(QStringLiteral(QUORVANE_BINARY_DIR "/bin/start"), program + QStringLiteral("/start")));
    ASSERT_TRUE(placeProgram(QStringLiteral(UPDATER_PROGRAM), program + QStringLiteral("/upDateDown")));
    ASSERT_TRUE(placeProgram(QStringLiteral(MAIN_PROGRAM), program + QStringLiteral("/quorvane")));
    QFile log(program + QStringLiteral("/update.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();

    ServiceProcess service(content, program + QStringLiteral("/installation.ini"), signingKey);
    InstallationSettings settings =
        InstallationSettings::readFrom(program + QStringLiteral("/installation.ini"));
    settings.updateHost = service.baseUrl();
    settings.writeTo(program + QStringLiteral("/installation.ini"));

    const e2e::Bank bank(program);
    const QString oldVersion = bank.value(QStringLiteral("select version from user"));
    const QString oldChapter = bank.value(QStringLiteral("select cName from chap where CID = 1"));
    qputenv("QUORVANE_E2E_REPORT", QFile::encodeName(run.folder()));

    QString nowLabel;
    qsizetype boxesOfTheCheck = -1;
    e2e::Script script;
    script.add("the main menu", e2e::menuUp);
    script.add("the settings dialog's update", e2e::settingsDialog([&] {
                   nowLabel = settingForm->nowVerLabel->text();
                   QTest::mouseClick(settingForm->updateBitBtn, Qt::LeftButton); // 马上升级
                   boxesOfTheCheck = uitest::shownBoxes().size();
                   QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
                   return true;
               }));
    // The program started again writes its report when it ends.
    script.add("the restarted program's report",
               [] { return QFile::exists(e2e::reportPath(QStringLiteral("program"))); });

    EXPECT_EQ(script.run(150000), 0);
    TKelv::SetProgramFolder({});

    // The program started again ends by itself once it has written its report; whatever is left of the
    // chain after a generous while is ended.
    QDeadlineTimer ending(30000);
    while (!processesIn(program).isEmpty() && !ending.hasExpired())
        QTest::qWait(100);
    for (const pid_t pid : processesIn(program)) {
        ADD_FAILURE() << "a program of the installation was still running: " << pid;
        ::kill(pid, SIGKILL);
    }
    ASSERT_EQ(script.waitingIn(), "");

    // The hand-off: the newer version showed no box and started upDateDown by itself.
    EXPECT_EQ(nowLabel, oldVersion);
    EXPECT_EQ(boxesOfTheCheck, 0);
    const QJsonObject updater = e2e::readReport(QStringLiteral("updater"));
    EXPECT_EQ(updater.value(QStringLiteral("program")).toString(), program + QStringLiteral("/upDateDown"));
    EXPECT_TRUE(updater.value(QStringLiteral("clicked")).toBool());
    const QJsonArray updaterBoxes = updater.value(QStringLiteral("boxes")).toArray();
    ASSERT_EQ(updaterBoxes.size(), 1);
    EXPECT_EQ(updaterBoxes.at(0).toObject().value(QStringLiteral("caption")).toString(),
              QStringLiteral("温馨提示"));
    EXPECT_EQ(updaterBoxes.at(0).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("软件更新完成"));
    EXPECT_EQ(updater.value(QStringLiteral("killed")).toArray(), QJsonArray{QStringLiteral("quorvane.exe")});
    EXPECT_EQ(updater.value(QStringLiteral("opened")).toArray(),
              QJsonArray{QUrl::fromLocalFile(program + QStringLiteral("/update.log")).toString()});

    // The update as it landed: statements and version in the bank, the new file in place, the download
    // folder gone, the notes in the log.
    const QString newVersion =
        QJsonDocument::fromJson(e2e::contents(content + QStringLiteral("/update.json")))
            .object()
            .value(QStringLiteral("version"))
            .toString();
    ASSERT_FALSE(newVersion.isEmpty());
    EXPECT_NE(newVersion, oldVersion);
    EXPECT_EQ(bank.value(QStringLiteral("select version from user")), newVersion);
    EXPECT_EQ(bank.value(QStringLiteral("select cName from chap where CID = 1")),
              oldChapter + QStringLiteral("（新）"));
    EXPECT_EQ(QString::fromUtf8(e2e::contents(program + QStringLiteral("/data/notice.txt"))),
              QStringLiteral("题库已更新到 %1 版。\n").arg(newVersion));
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/update")));
    // The notes in UTF-8, as the desktop's text viewer reads them; a good run logs no failure.
    const QByteArray notes = e2e::contents(program + QStringLiteral("/update.log"));
    EXPECT_TRUE(notes.contains((newVersion + QStringLiteral("版：第一章的名称更新。")).toUtf8()))
        << notes.constData();
    EXPECT_FALSE(notes.contains(QStringLiteral("软件更新失败").toUtf8())) << notes.constData();

    // The program started again through `start`: it shows the new version and finds nothing newer.
    const QJsonObject restarted = e2e::readReport(QStringLiteral("program"));
    EXPECT_EQ(restarted.value(QStringLiteral("program")).toString(), program + QStringLiteral("/quorvane"));
    EXPECT_EQ(restarted.value(QStringLiteral("arguments")).toArray(), QJsonArray());
    EXPECT_TRUE(restarted.value(QStringLiteral("menuRan")).toBool());
    EXPECT_EQ(restarted.value(QStringLiteral("nowVersion")).toString(), newVersion);
    const QJsonArray restartedBoxes = restarted.value(QStringLiteral("boxes")).toArray();
    ASSERT_EQ(restartedBoxes.size(), 1);
    EXPECT_EQ(restartedBoxes.at(0).toObject().value(QStringLiteral("caption")).toString(),
              QStringLiteral("升级提示"));
    EXPECT_EQ(restartedBoxes.at(0).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("已经是最新版本，暂无升级"));
    EXPECT_EQ(restartedBoxes.at(0).toObject().value(QStringLiteral("icon")).toInt(),
              static_cast<int>(qv::ui::Icon::Information));

    // What the service was asked, in order: the two checks around the updater's own, and one update.
    QStringList asked;
    for (const QJsonObject &request : service.requests()) {
        const QString body = request.value(QStringLiteral("body")).toString();
        asked << (body.contains(QStringLiteral("NewGetVersionNO")) ? QStringLiteral("version")
                  : body.contains(QStringLiteral("UpdateData"))    ? QStringLiteral("update")
                                                                   : QStringLiteral("download"));
    }
    asked.removeAll(QStringLiteral("download"));
    EXPECT_EQ(asked, (QStringList{"version", "version", "update", "version"}));
}

} // namespace
