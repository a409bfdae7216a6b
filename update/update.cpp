#include "update/update.h"

#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/net/Http.h"
#include "platform/os/Gbk.h"
#include "platform/os/Processes.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "update/Service.h"
#include "update/UpdateManifest.h"

#include <QCloseEvent>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QStatusBar>
#include <QXmlStreamReader>

#include <climits>
#include <cmath>
#include <filesystem>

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

// Downloads may be large, so they have no total bound; a server that stops sending fails them instead.
qv::net::Limits TupdateForm::DownloadLimits = qv::net::Limits::forDownload();

namespace {

// A hostile reply must not exhaust the stack or the memory; no real reply comes near these.
constexpr int MaxReplyDepth = 8;
constexpr qint64 MaxManifestBytes = 4 * 1024 * 1024;
constexpr qint64 MaxSignatureBytes = 64;

[[noreturn]] void fail(const QString &why) {
    throw qv::Error(why);
}

struct XmlNode {
    QString text;
    QXmlStreamAttributes attributes;
    QList<XmlNode> children;
};

void readElement(QXmlStreamReader &reader, XmlNode &node, int depth) {
    if (depth > MaxReplyDepth)
        fail(QStringLiteral("The update list is nested too deeply"));
    node.attributes = reader.attributes();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            node.children.append(XmlNode{});
            readElement(reader, node.children.last(), depth + 1);
            break;
        case QXmlStreamReader::EndElement:
            return;
        case QXmlStreamReader::Characters:
            node.text += reader.text();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("The update list carries a DTD or an entity"));
        default:
            break;
        }
    }
}

XmlNode parseReply(const QString &markup) {
    QXmlStreamReader reader(markup);
    XmlNode root;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            readElement(reader, root, 0);
            haveRoot = true;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("The update list carries a DTD or an entity"));
        default:
            break;
        }
        if (haveRoot)
            break;
    }
    if (reader.hasError() || !haveRoot)
        fail(QStringLiteral("The update list cannot be read: %1").arg(reader.errorString()));
    return root;
}

const XmlNode &child(const XmlNode &node, int index) {
    if (index >= node.children.size())
        fail(QStringLiteral("The update list lacks its part %1").arg(index + 1));
    return node.children.at(index);
}

QString nameOf(const XmlNode &node) {
    if (!node.attributes.hasAttribute(QStringLiteral("name")))
        fail(QStringLiteral("An item of the update list has no name"));
    return node.attributes.value(QStringLiteral("name")).toString();
}

// Sorted in the user's text order without regard to case; an entry equal to one held is dropped.
// Returns the index of the entry, and whether it was added.
std::pair<qsizetype, bool> addSorted(QStringList &list, const QString &text) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (QString::compare(list.at(i), text, Qt::CaseInsensitive) == 0)
            return {i, false};
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    qsizetype at = 0;
    while (at < list.size() && collator.compare(list.at(at), text) <= 0)
        ++at;
    list.insert(at, text);
    return {at, true};
}

// A name from the network must stay inside the download folder; "\" counts as a folder separator.
void checkName(const QString &name) {
    const QString path = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || drive || path.endsWith(QLatin1Char('/')) ||
        path.contains(QChar(0)))
        fail(QStringLiteral("The update names a file that is refused: %1").arg(name));
    for (const QString &segment : path.split(QLatin1Char('/')))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            fail(QStringLiteral("The update names a file that is refused: %1").arg(name));
}

QString localName(const QString &name) {
    return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QByteArray readSmallFile(const QString &path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        fail(QStringLiteral("%1 cannot be read").arg(QFileInfo(path).fileName()));
    return file.readAll();
}

bool copyFileOver(const QString &source, const QString &target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const bool existed = QFileInfo::exists(target);
    const QFileDevice::Permissions permissions =
        existed ? QFile::permissions(target) : QFile::permissions(source);
    // Written beside the old file and renamed over it, so a running executable is replaced, not rewritten.
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    while (!(buffer = in.read(1 << 16)).isEmpty())
        if (out.write(buffer) != buffer.size()) {
            out.cancelWriting();
            return false;
        }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    out.setPermissions(permissions);
    return out.commit();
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
    return TKelv::ProgramFolder() + QStringLiteral("update");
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
    } catch (const std::exception &) {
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
    try {
        QueryUpdateList();
        DownloadAll();
        VerifyDownloads();
        ApplyUpdateSql();
        KillProcesses(QStringLiteral("quorvane.exe"));
        if (!CopyTree(DownloadFolder(), TKelv::ProgramFolder())) {
            m_running = false;
            return;
        }
        DeleteFolder(DownloadFolder());
        qv::ui::messageBox(QStringLiteral("温馨提示"), QStringLiteral("软件更新完成"),
                           qv::ui::Icon::Information, qv::ui::Buttons::Ok);
        qv::os::startProgram(QStringLiteral("start.exe"), TKelv::ProgramFolder());
        WriteUpdateLog();
        m_running = false;
        EndProgram();
    } catch (const std::exception &) {
        qv::ui::messageBox(QStringLiteral("错误提示"),
                           QStringLiteral("软件更新失败，请保持网络通畅，重新更新"), qv::ui::Icon::None,
                           qv::ui::Buttons::Ok);
        DeleteFolder(DownloadFolder());
        warnLabel->hide();
        repaint();
        m_running = false;
        EndProgram();
    }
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

    QString markup = HTTPRIO1->service()->UpdateData(m_km, m_versionNo, key);
    markup.replace(QStringLiteral("<downList xmlns=\"\">"), QStringLiteral("<downList>"));
    markup.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    const XmlNode root = parseReply(markup);

    // Each URL stays with its own item's name, so no content is stored under another file's name.
    for (const XmlNode &item : child(root, 0).children) {
        const QString name = nameOf(item);
        addSorted(DownloadUrls, item.text);
        const auto [at, added] = addSorted(DownloadFiles, name);
        if (added)
            m_pairedUrls.insert(at, item.text);
    }
    for (const XmlNode &item : child(root, 1).children)
        UpdateSqls.append(item.text);
    NewVersion = nameOf(child(root, 2));
    for (const XmlNode &item : child(root, 3).children)
        UpdateNotes += QStringLiteral("\r\n") +
                       QString(item.text).replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
}

void TupdateForm::DownloadAll() {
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
    // The version asked travels as a number, so the publisher may write it as "2.1" for "2.10".
    bool isNumber = false;
    const double from = QLocale::c().toDouble(manifest->fromVersion.trimmed(), &isNumber);
    if (!isNumber || std::round(from * 10000.0) / 10000.0 != m_versionNo)
        fail(QStringLiteral("The manifest is for another version"));
    if (manifest->module != m_km || manifest->version != NewVersion)
        fail(QStringLiteral("The manifest is for another update"));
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
    const auto progress = [&](qint64 received, qint64 expected) {
        if (!begun || (expected > 0 && expected != m_rangeEnd)) {
            IdHTTP1WorkBegin(0, expected > 0 ? expected : qMax<qint64>(0, announced));
            begun = true;
        }
        IdHTTP1Work(0, received);
        return !IdHTTP1.Cancelled();
    };
    const qint64 written = qv::net::download(url, folder + relative, progress, DownloadLimits, limit);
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
        DeleteFolder(DownloadFolder());
    }
}

bool TupdateForm::CopyTree(const QString &source, const QString &target) {
    namespace fs = std::filesystem;
    const fs::path from(source.toStdString());
    std::error_code error;
    if (!fs::is_directory(from, error))
        fail(QStringLiteral("The folder %1 does not exist").arg(source));
    fs::directory_iterator it(from, error);
    if (error)
        return false;
    QDir().mkpath(target);
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const QString name = QString::fromStdString(it->path().filename().string());
        const QString from_ = source + QLatin1Char('/') + name;
        const QString to =
            target + (target.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
        if (it->is_symlink(error))
            continue;
        if (it->is_directory(error)) {
            QDir().mkpath(to);
            CopyTree(from_, to);
        } else {
            copyFileOver(from_, to);
        }
    }
    return true;
}

bool TupdateForm::DeleteFolder(const QString &path) {
    return QDir(path).removeRecursively();
}

void TupdateForm::WriteUpdateLog() {
    const QString log = TKelv::ProgramFolder() + QStringLiteral("update.log");
    if (QFileInfo::exists(log)) {
        QFile file(log);
        const QByteArray bytes = qv::os::toGbk(UpdateNotes + QStringLiteral("\r\n"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
            !file.flush())
            fail(QStringLiteral("update.log cannot be appended to"));
        file.close();
    }
    qv::ui::openDocument(log);
}
