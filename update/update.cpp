#include "update/update.h"

#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/net/Http.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Processes.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "update/Service.h"
#include "update/UpdateJournal.h"
#include "update/UpdateManifest.h"
#include "update/UpdateReply.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QStatusBar>

#include <climits>
#include <cmath>
#include <optional>

QStringList DownloadUrls;
QStringList DownloadFiles;
QStringList UpdateSqls;
QString NewVersion;
QString UpdateNotes;

TupdateForm *updateForm = nullptr;

std::function<void(const QString &)> TupdateForm::KillProcesses = [](const QString &exeName) {
    TKelv::KillProcessByExe(exeName);
};

std::function<void()> TupdateForm::EndProgram = [] {
    if (qv::ui::Application *app = qv::ui::Application::instance())
        app->terminate();
    else
        QCoreApplication::exit(0);
};

std::function<void(const QString &)> TupdateForm::SyncToDisk = [](const QString &path) {
    qv::os::syncToDisk(path);
};

// Downloads may be large, so they have no total bound; a server that stops sending fails them instead.
qv::net::Limits TupdateForm::DownloadLimits = qv::net::Limits::forDownload();

namespace {

using qv::update::checkName;
using qv::update::lcUpdate;
using qv::update::localName;
using qv::update::permissionsFor;
using qv::update::readVersion;
using qv::update::temporaryOf;

// A hostile manifest must not exhaust the memory; no real one comes near these.
constexpr qint64 MaxManifestBytes = 4 * 1024 * 1024;
constexpr qint64 MaxSignatureBytes = 64;

[[noreturn]] void fail(const QString &why) {
    throw qv::Error(why);
}

QByteArray readSmallFile(const QString &path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        fail(QStringLiteral("%1 cannot be read").arg(QFileInfo(path).fileName()));
    return file.readAll();
}

// The notes of an update, after the last ones, in a log that the installation keeps.
bool appendNotes(const QString &log, const QString &notes) {
    QFile file(log);
    const QByteArray bytes = (notes + QStringLiteral("\r\n")).toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// The secrets of the installation and of the request never reach a log.
QString withoutSecrets(QString text, const QStringList &secrets) {
    for (const QString &secret : secrets)
        if (secret.size() >= 8)
            text.replace(secret, QStringLiteral("***"));
    return text;
}

// Only a log that the installation keeps is written to; none is made.
void appendToLog(const QString &line) {
    QFile file(TKelv::ProgramFolder() + QStringLiteral("update.log"));
    if (!file.exists())
        return;
    const QByteArray bytes = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
                              line + QStringLiteral("\r\n"))
                                 .toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly) ||
        file.write(bytes) != bytes.size() || !file.flush())
        qCWarning(lcUpdate).noquote() << "update.log cannot be appended to:" << file.errorString();
}

} // namespace

TupdateForm::TupdateForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("updateForm"));
    setWindowTitle(QStringLiteral("软件更新"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(401, 129);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(10);
    setFont(font);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(12, 12, 385, 31);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 110, 401, 19);
    StatusBar1->setSizeGripEnabled(false);
    m_panel0 = new QLabel(StatusBar1);
    m_panel0->setObjectName(QStringLiteral("StatusPanel0"));
    m_panel0->setContentsMargins(4, 0, 4, 0); // a status panel's text stands off its edge
    StatusBar1->addWidget(m_panel0, 1);

    Button1 = new QPushButton(QStringLiteral("立即更新"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(160, 68, 77, 29);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    warnLabel =
        new QLabel(QStringLiteral("升级过程中，请不要中断升级程序，否则有可能会引起程序混乱。"), this);
    warnLabel->setObjectName(QStringLiteral("warnLabel"));
    warnLabel->setGeometry(17, 50, 377, 13);
    QFont warnFont(QStringLiteral("宋体"));
    warnFont.setPixelSize(13);
    warnLabel->setFont(warnFont);
    warnLabel->setStyleSheet(QStringLiteral("color: red;"));
    warnLabel->hide();

    HTTPRIO1 = new THTTPRIO(this);
    HTTPRIO1->setObjectName(QStringLiteral("HTTPRIO1"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 88, 121, 21);

    Label1 = new QLabel(QStringLiteral("版本号："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 72, 48, 13);
}

TupdateForm::~TupdateForm() = default;

void TupdateForm::FormCreate() {
    DownloadFiles.clear();
    UpdateSqls.clear();
    DownloadUrls.clear();
    NewVersion.clear();
    // Every start of the program and of the updater finishes what a cut-off run left, before anything reads
    // the files; a failure waits for the next start.
    try {
        const QString log = TKelv::ProgramFolder() + QStringLiteral("update.log");
        if (FinishLeftover() == Leftover::Finished && QFileInfo::exists(log)) {
            appendToLog(QStringLiteral("软件更新完成：上次中断的更新已补完"));
            if (!appendNotes(log, m_finishedNotes))
                qCWarning(lcUpdate) << "update.log cannot be appended to";
        }
    } catch (const std::exception &e) {
        RecordFailure(QString::fromUtf8(e.what()));
    }
}

TupdateForm::Leftover TupdateForm::FinishLeftover() {
    // A run of another process holds the folder; what it has made is its own.
    std::optional<qv::os::FolderLock> lock;
    if (!m_holdsLock) {
        lock.emplace(TKelv::ProgramFolder());
        if (!lock->locked())
            return Leftover::None;
    }
    // A journal that stays where it is is met again by the run of this start: it is told once.
    const auto report = [this](const QString &what) {
        if (m_journalReports.contains(what))
            return;
        m_journalReports.append(what);
        RecordFailure(what);
    };
    return qv::update::finishLeftover(report, m_finishedNotes, m_holdsLock);
}

void TupdateForm::closeEvent(QCloseEvent *event) {
    FormClose();
    hide();
    event->accept();
    emit closed();
}

void TupdateForm::FormClose() {
    IdHTTP1.Disconnect();
}

QString TupdateForm::DownloadFolder() {
    return qv::update::downloadFolder();
}

QString TupdateForm::JournalPath() {
    return qv::update::journalPath();
}

QString TupdateForm::StatusText() const {
    return m_panel0->text();
}

QString TupdateForm::ProgressText(qint64 position, qint64 rangeEnd) {
    const auto megabytes = [](qint64 bytes) {
        return QString::number(static_cast<double>(bytes) / 1024.0 / 1024.0, 'f', 2);
    };
    qint64 percent = 0;
    if (rangeEnd > 0 && position > 0)
        percent = static_cast<qint64>(static_cast<unsigned __int128>(position) * 100U /
                                      static_cast<unsigned __int128>(rangeEnd));
    return QStringLiteral("已下载:") + megabytes(position) + QStringLiteral("MB,  总共:") +
           megabytes(rangeEnd) + QStringLiteral("MB,  约") + QString::number(percent) + QStringLiteral("%");
}

void TupdateForm::IdHTTP1WorkBegin(int, qint64 expectedCount) {
    m_rangeEnd = qMax<qint64>(0, expectedCount);
    m_position = 0;
    // The bar holds an int; larger files are shown in proportion.
    m_barScale = 1;
    while (m_rangeEnd / m_barScale > INT_MAX)
        m_barScale *= 2;
    ProgressBar1->setRange(0, static_cast<int>(m_rangeEnd / m_barScale));
    ProgressBar1->setValue(0);
}

void TupdateForm::IdHTTP1Work(int, qint64 count) {
    Button1->setEnabled(false);
    QCoreApplication::processEvents();
    m_position = count;
    ProgressBar1->setValue(static_cast<int>(qMin(count, m_rangeEnd) / m_barScale));
    m_panel0->setText(ProgressText(m_position, m_rangeEnd));
}

void TupdateForm::Button1Click() {
    try {
        const QString km = TdbCtl::GetKm();
        HTTPRIO1->service()->NewGetVersionNO(km);
    } catch (const std::exception &e) {
        RecordFailure(QString::fromUtf8(e.what()));
        qv::ui::messageBox(QStringLiteral("错误提示"), QStringLiteral("网络异常，无法连接升级服务器"),
                           qv::ui::Icon::Error, qv::ui::Buttons::Ok);
        return;
    }
    RunUpdate();
}

void TupdateForm::RunUpdate() {
    m_running = true;
    warnLabel->show();
    repaint();
    bool committed = false;
    std::unique_ptr<qv::os::FolderLock> lock;
    try {
        lock = std::make_unique<qv::os::FolderLock>(TKelv::ProgramFolder());
        if (!lock->locked())
            fail(QStringLiteral("Another update of this installation is running"));
        m_holdsLock = true;
        // What an earlier run left is finished or removed by its own rule, never by this run's failure.
        committed = true;
        const Leftover leftover = FinishLeftover();
        committed = leftover == Leftover::Finished;
        if (committed) {
            UpdateNotes += m_finishedNotes;
            CompleteRun();
            return;
        }
        QueryUpdateList();
        DownloadAll();
        VerifyDownloads();
        // Every file is written beside its target before the bank changes, so a failure until the commit
        // leaves the bank and the folder as they were.
        CopyTree(DownloadFolder(), TKelv::ProgramFolder());
        qCInfo(lcUpdate).noquote() << "written beside their targets:" << m_staged->files.size() << "files";
        ApplyUpdateSql();
        committed = true;
        qCInfo(lcUpdate).noquote() << "committed the update to" << NewVersion;
        KillProcesses(QStringLiteral("quorvane.exe"));
        m_staged->putInPlace(false);
        m_staged.reset();
        CompleteRun();
    } catch (const std::exception &e) {
        RecordFailure(QString::fromUtf8(e.what()));
        qv::ui::messageBox(QStringLiteral("错误提示"),
                           QStringLiteral("软件更新失败，请保持网络通畅，重新更新"), qv::ui::Icon::None,
                           qv::ui::Buttons::Ok);
        // After the commit the downloads and the journal stay, so the next start can finish the renames.
        if (!committed && m_holdsLock) {
            if (m_staged)
                DiscardStaged();
            DeleteFolder(DownloadFolder());
        }
        m_staged.reset();
        m_holdsLock = false;
        lock.reset();
        warnLabel->hide();
        repaint();
        m_running = false;
        EndProgram();
    }
}

void TupdateForm::CompleteRun() {
    DeleteFolder(DownloadFolder());
    m_holdsLock = false;
    qv::ui::messageBox(QStringLiteral("温馨提示"), QStringLiteral("软件更新完成"), qv::ui::Icon::Information,
                       qv::ui::Buttons::Ok);
    qv::os::startProgram(QStringLiteral("start.exe"), TKelv::ProgramFolder());
    WriteUpdateLog();
    m_running = false;
    EndProgram();
}

void TupdateForm::RecordFailure(const QString &what) {
    QStringList secrets{m_requestKey};
    try {
        const InstallationSettings settings = InstallationSettings::read();
        secrets << settings.signingText << settings.bankKey;
    } catch (const std::exception &) {
        // Settings that cannot be read hold nothing that could show here.
    }
    const QString reason = withoutSecrets(what, secrets);
    qCWarning(lcUpdate).noquote() << "the update failed:" << reason;
    appendToLog(QStringLiteral("软件更新失败：") + reason);
}

void TupdateForm::QueryUpdateList() {
    // A second run (after a copy that could not list its source) starts afresh: the pairing and the
    // manifest check need the lists of one reply.
    DownloadUrls.clear();
    DownloadFiles.clear();
    m_pairedUrls.clear();
    UpdateSqls.clear();
    NewVersion.clear();
    m_manifest.reset();

    m_km = TdbCtl::GetKm();
    m_versionText = Edit1->text().isEmpty() ? TdbCtl::GetVersion() : Edit1->text();
    bool isNumber = false;
    const double version = QLocale::c().toDouble(m_versionText.trimmed(), &isNumber);
    if (!isNumber || !std::isfinite(version))
        fail(QStringLiteral("The version %1 is no number").arg(m_versionText));
    m_versionNo = std::round(version * 10000.0) / 10000.0;
    const QString key = TKelv::Md5Chain(InstallationSettings::read().signingText, m_km, m_versionText);
    m_requestKey = key;

    const qv::update::UpdateReply reply =
        qv::update::readUpdateReply(HTTPRIO1->service()->UpdateData(m_km, m_versionNo, key));
    DownloadUrls = reply.urls;
    DownloadFiles = reply.files;
    m_pairedUrls = reply.pairedUrls;
    UpdateSqls = reply.sql;
    NewVersion = reply.newVersion;
    UpdateNotes += reply.notes;
}

void TupdateForm::DownloadAll() {
    IdHTTP1.ForgetCookies();
    if (!QDir().mkpath(DownloadFolder()))
        fail(QStringLiteral("The download folder cannot be made"));
    for (const QString &name : DownloadFiles)
        checkName(name);
    const qsizetype json = DownloadFiles.indexOf(qv::update::UpdateManifest::jsonName());
    const qsizetype sig = DownloadFiles.indexOf(qv::update::UpdateManifest::signatureName());
    if (json < 0 || sig < 0)
        fail(QStringLiteral("The update carries no signed manifest"));
    // The signed manifest first: it says how large each file may grow, and nothing it does not cover is
    // fetched.
    DownloadFile(m_pairedUrls.at(json), DownloadFiles.at(json));
    DownloadFile(m_pairedUrls.at(sig), DownloadFiles.at(sig));
    ReadManifest();
    for (qsizetype i = 0; i < DownloadFiles.size(); ++i)
        if (i != json && i != sig)
            DownloadFile(m_pairedUrls.at(i), DownloadFiles.at(i));
}

void TupdateForm::ReadManifest() {
    using qv::update::UpdateManifest;
    const QString folder = DownloadFolder() + QLatin1Char('/');
    const QByteArray json = readSmallFile(folder + UpdateManifest::jsonName(), MaxManifestBytes);
    const QByteArray signature = readSmallFile(folder + UpdateManifest::signatureName(), MaxSignatureBytes);
    auto manifest = std::make_unique<UpdateManifest>(
        qv::update::verifyManifest(json, signature, InstallationSettings::read().updateVerifyKey));
    // The service answers for the number the request sent, the version rounded to four places, so the
    // publisher may write "2.1" for "2.10" and "2.1235" for "2.12345"; a manifest for any other version is
    // not for this bank, however it was signed.
    double from = 0;
    if (!readVersion(manifest->fromVersion, from) || from != m_versionNo)
        fail(QStringLiteral("The manifest is for another version: it updates from %1, the request was made "
                            "from %2 (sent as %3)")
                 .arg(manifest->fromVersion, m_versionText,
                      QString::number(m_versionNo, 'g', QLocale::FloatingPointShortest)));
    if (manifest->module != m_km || manifest->version != NewVersion)
        fail(QStringLiteral("The manifest is for another update"));
    // A signed manifest replayed to a bank that has it already would run its statements a second time.
    double to = 0;
    if (!readVersion(manifest->version, to) || !(to > from))
        fail(QStringLiteral("The manifest's new version %1 is not above its from-version %2")
                 .arg(manifest->version, manifest->fromVersion));
    const QString installedText = TdbCtl::GetVersion();
    double installed = 0;
    if (!readVersion(installedText, installed))
        fail(QStringLiteral("The installed version %1 is no number").arg(installedText));
    if (!(to > installed))
        fail(QStringLiteral("The manifest's new version %1 is not above the installed version %2")
                 .arg(manifest->version, installedText));
    if (manifest->sql != UpdateSqls)
        fail(QStringLiteral("The update's statements differ from its manifest"));
    qsizetype covered = 0;
    for (const QString &name : DownloadFiles) {
        if (name == UpdateManifest::jsonName() || name == UpdateManifest::signatureName())
            continue;
        if (!manifest->file(name))
            fail(QStringLiteral("The manifest does not cover %1").arg(name));
        ++covered;
    }
    if (covered != manifest->files.size())
        fail(QStringLiteral("The update lacks files of its manifest"));
    m_manifest = std::move(manifest);
}

void TupdateForm::VerifyDownloads() {
    if (!m_manifest)
        fail(QStringLiteral("The update carries no signed manifest"));
    const QString folder = DownloadFolder() + QLatin1Char('/');
    QSet<QString> expected;
    for (const qv::update::UpdateManifestFile &file : m_manifest->files) {
        const QString path = folder + localName(file.name);
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink() || info.size() != file.size ||
            qv::update::fileSha256(path) != file.sha256)
            fail(QStringLiteral("%1 differs from its manifest").arg(file.name));
        expected.insert(QFileInfo(path).absoluteFilePath());
    }
    // Only what the manifest covers is copied: the manifest itself goes, and anything else refuses the run.
    QFile::remove(folder + qv::update::UpdateManifest::jsonName());
    QFile::remove(folder + qv::update::UpdateManifest::signatureName());
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QFileInfo(it.next()).absoluteFilePath();
        if (!expected.contains(path))
            fail(QStringLiteral("The download folder holds a file no manifest covers"));
    }
}

void TupdateForm::DownloadFile(const QString &url, const QString &name) {
    checkName(name);
    const QString relative = localName(name);
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString folder = DownloadFolder() + QLatin1Char('/');
    if (slash >= 0 && !QDir().mkpath(folder + relative.left(slash)))
        fail(QStringLiteral("The folder of %1 cannot be made").arg(name));

    qint64 limit = 0;
    qint64 announced = -1;
    if (name == qv::update::UpdateManifest::jsonName())
        limit = MaxManifestBytes;
    else if (name == qv::update::UpdateManifest::signatureName())
        limit = MaxSignatureBytes;
    else if (m_manifest) {
        const qv::update::UpdateManifestFile *file = m_manifest->file(name);
        if (!file)
            fail(QStringLiteral("The manifest does not cover %1").arg(name));
        // One byte more than the signed size is enough to tell a larger body apart.
        limit = file->size + 1;
        announced = file->size;
    } else
        fail(QStringLiteral("The manifest does not cover %1").arg(name));

    IdHTTP1.Reset();
    bool begun = false;
    // This callback stands in for IdAntiFreeze1: libcurl calls it while it waits on the network, and the
    // progress event it feeds handles the pending window messages.
    const auto progress = [&](qint64 received, qint64 expected) {
        if (!begun || (expected > 0 && expected != m_rangeEnd)) {
            IdHTTP1WorkBegin(0, expected > 0 ? expected : qMax<qint64>(0, announced));
            begun = true;
        }
        IdHTTP1Work(0, received);
        return !IdHTTP1.Cancelled();
    };
    const qint64 written =
        qv::net::download(url, folder + relative, progress, DownloadLimits, limit, IdHTTP1.Request());
    if (IdHTTP1.Cancelled())
        fail(QStringLiteral("The download was cancelled"));
    if (!begun)
        IdHTTP1WorkBegin(0, written);
    IdHTTP1Work(0, written);
}

void TupdateForm::ApplyUpdateSql() {
    qv::data::Connection &connection = dbForm->UniConnection1;
    qv::data::Query query(connection);
    try {
        connection.open();
        connection.startTransaction();
        for (const QString &sql : UpdateSqls)
            TdbCtl::RunStatement(query, sql);
        qv::data::Query versionQuery(connection);
        versionQuery.setSql(QStringLiteral("update user set version = :version"));
        versionQuery.bindValue(QStringLiteral("version"), NewVersion);
        versionQuery.execute();
        connection.commit();
    } catch (const std::exception &) {
        try {
            if (connection.inTransaction())
                connection.rollback();
        } catch (const std::exception &) {
            // The connection is gone; SQLite drops the open transaction with it.
            connection.close();
        }
        // Nothing is committed: the run takes its failure path before it ends any process.
        throw;
    }
}

void TupdateForm::CopyTree(const QString &source, const QString &target) {
    if (!m_manifest)
        fail(QStringLiteral("The update carries no signed manifest"));
    const QString root = target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/');
    auto staged = std::make_unique<qv::update::UpdateJournal>();
    staged->version = NewVersion;
    staged->token = QString::number(QRandomGenerator::global()->generate64(), 36);
    staged->notes = UpdateNotes;
    // The tree holds exactly the files of the manifest (checked); each must find a file or nothing at its
    // place, and a folder or nothing at each folder on the way.
    for (const qv::update::UpdateManifestFile &file : m_manifest->files) {
        const QString relative = localName(file.name);
        const QStringList parts = relative.split(QLatin1Char('/'));
        QString folder;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += (i ? QStringLiteral("/") : QString()) + parts.at(i);
            const QFileInfo info(root + folder);
            if (info.exists() && (!info.isDir() || info.isSymLink()))
                fail(QStringLiteral("%1 cannot be put in place: %2 is no folder").arg(file.name, folder));
            if (!info.exists() && !staged->folders.contains(folder))
                staged->folders.append(folder);
        }
        const QFileInfo info(root + relative);
        if (info.exists() && (!info.isFile() || info.isSymLink()))
            fail(QStringLiteral("%1 cannot be replaced: something other than a file stands there")
                     .arg(file.name));
        staged->files.append({relative, file.size, file.sha256});
    }
    if (!QDir().mkpath(QFileInfo(JournalPath()).path()))
        fail(QStringLiteral("The folder of the journal cannot be made"));
    // Once the journal lists them, a start after a power cut may need the downloads to finish the update.
    // The download folder's own name, in the program folder, is what the journal is found by.
    QSet<QString> downloadFolders{QFileInfo(source).absoluteFilePath(), QFileInfo(source).absolutePath()};
    for (const qv::update::UpdateManifestFile &file : staged->files) {
        const QString download = source + QLatin1Char('/') + file.name;
        SyncToDisk(download);
        for (QString folder = QFileInfo(download).absolutePath(); !downloadFolders.contains(folder);
             folder = QFileInfo(folder).absolutePath())
            downloadFolders.insert(folder);
    }
    for (const QString &folder : downloadFolders)
        SyncToDisk(folder);
    staged->write();
    m_staged = std::move(staged);
    for (const QString &folder : m_staged->folders)
        if (!QDir().mkdir(root + folder))
            fail(QStringLiteral("The folder %1 cannot be made").arg(folder));
    QSet<QString> folders;
    for (const qv::update::UpdateManifestFile &file : m_staged->files) {
        const QString to = root + file.name;
        const QString from = source + QLatin1Char('/') + file.name;
        qv::os::copyToNewFile(from, temporaryOf(to, m_staged->token), permissionsFor(to, from));
        folders.insert(QFileInfo(to).absolutePath());
    }
    // The commit follows: every temporary, and every folder made for one, must be found after a power cut.
    for (const QString &folder : m_staged->folders)
        folders.insert(QFileInfo(root + folder).absolutePath());
    for (const QString &folder : folders)
        SyncToDisk(folder);
}

void TupdateForm::DiscardStaged() {
    m_staged->discard();
    m_staged.reset();
    DeleteFolder(DownloadFolder());
}

bool TupdateForm::DeleteFolder(const QString &path) {
    return qv::update::deleteFolder(path);
}

void TupdateForm::WriteUpdateLog() {
    const QString log = TKelv::ProgramFolder() + QStringLiteral("update.log");
    if (QFileInfo::exists(log)) {
        // UTF-8, as the desktop's text viewers read a file without a mark.
        if (!appendNotes(log, UpdateNotes))
            fail(QStringLiteral("update.log cannot be appended to"));
    }
    // The desktop's own opener for text files stands in for Notepad.
    qv::ui::openDocument(log);
}
