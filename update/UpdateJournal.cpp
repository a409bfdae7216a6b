#include "update/UpdateJournal.h"

#include "engine/Kelv.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/os/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace qv::update {

Q_LOGGING_CATEGORY(lcUpdate, "quorvane.update")

namespace {

[[noreturn]] void fail(const QString &why) {
    throw qv::Error(why);
}

QString programPath(const QString &relative) {
    return TKelv::ProgramFolder() + relative;
}

// A bank whose version column is a number reads "2.0" back as "2", and 2.0000000000000004 as "2" too:
// versions are the same as numbers at the bank's precision.
bool sameVersion(const QString &a, const QString &b) {
    double x = 0;
    double y = 0;
    return readVersion(a, x) && readVersion(b, y) && x == y;
}

bool matches(const QString &path, const UpdateManifestFile &file) {
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() != file.size)
        return false;
    try {
        return fileSha256(path) == file.sha256;
    } catch (const std::exception &) {
        return false;
    }
}

// Whether putInPlace(true) finds the file's content: in place already, in its temporary, or in its download.
bool canPutInPlace(const UpdateManifestFile &file, const QString &token) {
    const QString target = programPath(file.name);
    const QString temporary = temporaryOf(target, token);
    if (QFileInfo::exists(temporary) ? matches(temporary, file) : matches(target, file))
        return true;
    return matches(downloadFolder() + QLatin1Char('/') + file.name, file);
}

// The form of the token a run writes: a 64-bit random number in base 36.
bool isToken(const QString &text) {
    if (text.isEmpty() || text.size() > 13)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    return true;
}

QString requireText(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        fail(QStringLiteral("it lacks the text %1").arg(QLatin1String(key)));
    return value.toString();
}

QJsonArray requireList(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        fail(QStringLiteral("it lacks the list %1").arg(QLatin1String(key)));
    return value.toArray();
}

// A journal that cannot be acted on names nothing that may be removed or put in place: it is kept beside
// the installation for whoever looks into it, and reported once, so that it stops no later run.
void setJournalAside(const QString &why, const std::function<void(const QString &)> &report) {
    const QString aside = TKelv::ProgramFolder() + QStringLiteral("update.journal.refused-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (::rename(QFile::encodeName(journalPath()).constData(), QFile::encodeName(aside).constData()) != 0)
        fail(
            QStringLiteral("The journal of the unfinished update is refused (%1) and cannot be set aside: %2")
                .arg(why, QString::fromLocal8Bit(std::strerror(errno))));
    qv::os::syncFolder(TKelv::ProgramFolder());
    report(QStringLiteral("The journal of the unfinished update is refused (%1); it is kept as %2")
               .arg(why, QFileInfo(aside).fileName()));
}

} // namespace

QString downloadFolder() {
    return TKelv::ProgramFolder() + QStringLiteral("update");
}

// No name of an update may begin with the download folder's, so no download takes the journal's place.
QString journalPath() {
    return downloadFolder() + QStringLiteral("/update/journal");
}

void checkName(const QString &name) {
    const QString path = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || drive || path.endsWith(QLatin1Char('/')) ||
        path.contains(QChar(0)))
        fail(QStringLiteral("The update names a file that is refused: %1").arg(name));
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            fail(QStringLiteral("The update names a file that is refused: %1").arg(name));
    if (segments.first().compare(QFileInfo(downloadFolder()).fileName(), Qt::CaseInsensitive) == 0)
        fail(QStringLiteral("The update names a file in the download folder: %1").arg(name));
}

QString localName(const QString &name) {
    return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString temporaryOf(const QString &target, const QString &token) {
    return target + QStringLiteral(".update-") + token;
}

int permissionsFor(const QString &path, const QString &fallback) {
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0 ||
        (!fallback.isEmpty() && ::stat(QFile::encodeName(fallback).constData(), &old) == 0))
        return static_cast<int>(old.st_mode & 07777);
    return 0644;
}

bool readVersion(const QString &text, double &value) {
    bool ok = false;
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return false;
    value = QString::number(value, 'g', 15).toDouble();
    return true;
}

bool deleteFolder(const QString &path) {
    return QDir(path).removeRecursively();
}

QByteArray UpdateJournal::toJson() const {
    QJsonArray fileArray;
    for (const UpdateManifestFile &f : files)
        fileArray.append(QJsonObject{{QStringLiteral("name"), f.name},
                                     {QStringLiteral("size"), static_cast<double>(f.size)},
                                     {QStringLiteral("sha256"), QString::fromLatin1(f.sha256)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                     {QStringLiteral("token"), token},
                                     {QStringLiteral("notes"), notes},
                                     {QStringLiteral("folders"), QJsonArray::fromStringList(folders)},
                                     {QStringLiteral("files"), fileArray}})
        .toJson();
}

UpdateJournal UpdateJournal::parse(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("it is no JSON object"));
    const QJsonObject o = document.object();
    UpdateJournal journal;
    journal.version = requireText(o, "version");
    double version = 0;
    if (!readVersion(journal.version, version))
        fail(QStringLiteral("its version %1 is no number").arg(journal.version));
    journal.token = requireText(o, "token");
    if (!isToken(journal.token))
        fail(QStringLiteral("its token is not one the updater writes"));
    journal.notes = requireText(o, "notes");
    for (const QJsonValue &v : requireList(o, "folders")) {
        if (!v.isString())
            fail(QStringLiteral("a folder is no text"));
        checkName(v.toString());
        journal.folders.append(v.toString());
    }
    for (const QJsonValue &v : requireList(o, "files")) {
        UpdateManifestFile file;
        QString reason;
        if (!readManifestFile(v.toObject(), file, reason))
            fail(reason);
        checkName(file.name);
        journal.files.append(file);
    }
    return journal;
}

void UpdateJournal::write() const {
    qv::os::replaceFile(journalPath(), toJson());
}

void UpdateJournal::putInPlace(bool checkTemporaries) const {
    QSet<QString> touched;
    for (const UpdateManifestFile &file : files) {
        const QString target = programPath(file.name);
        const QString temporary = temporaryOf(target, token);
        touched.insert(QFileInfo(target).absolutePath());
        const bool haveTemporary = QFileInfo::exists(temporary);
        if (!haveTemporary && checkTemporaries && matches(target, file))
            continue;
        if (!haveTemporary || (checkTemporaries && !matches(temporary, file))) {
            const QString download = downloadFolder() + QLatin1Char('/') + file.name;
            if (!matches(download, file))
                fail(QStringLiteral("%1 cannot be put in place: its download is gone").arg(file.name));
            QFile::remove(temporary);
            qv::os::copyToNewFile(download, temporary, permissionsFor(target));
        }
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            fail(QStringLiteral("%1 cannot be put in place: %2")
                     .arg(file.name, QString::fromLocal8Bit(std::strerror(errno))));
        qCInfo(lcUpdate).noquote() << "put in place:" << file.name;
    }
    for (const QString &folder : touched)
        qv::os::syncFolder(folder);
}

void UpdateJournal::discard() const {
    for (const UpdateManifestFile &file : files)
        QFile::remove(temporaryOf(programPath(file.name), token));
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        QDir().rmdir(programPath(*it));
}

Leftover finishLeftover(const std::function<void(const QString &)> &report, QString &finishedNotes) {
    std::optional<UpdateJournal> journal;
    if (QFileInfo::exists(journalPath())) {
        QByteArray bytes;
        QString reason;
        if (!qv::os::readWholeFile(journalPath(), bytes, reason))
            fail(QStringLiteral("The journal of the unfinished update cannot be read: %1").arg(reason));
        try {
            journal = UpdateJournal::parse(bytes);
        } catch (const qv::Error &e) {
            setJournalAside(QString::fromUtf8(e.what()), report);
        }
    }
    if (!journal) {
        if (!QFileInfo::exists(downloadFolder()))
            return Leftover::None;
        // Downloads of a run that ended before it wrote anything beside the program's files.
        deleteFolder(downloadFolder());
        qCInfo(lcUpdate) << "removed the downloads of an interrupted update";
        return Leftover::Discarded;
    }
    if (!sameVersion(TdbCtl::GetVersion(), journal->version)) {
        journal->discard();
        deleteFolder(downloadFolder());
        qCInfo(lcUpdate) << "removed what an update interrupted before its commit had written";
        return Leftover::Discarded;
    }
    // A committed run leaves each file in place, beside its target or among the downloads. A journal that
    // names one it did not leave can never be finished, and would stop every later run.
    for (const UpdateManifestFile &file : journal->files) {
        if (!canPutInPlace(file, journal->token)) {
            setJournalAside(
                QStringLiteral("%1 is neither in place nor beside it nor among the downloads").arg(file.name),
                report);
            deleteFolder(downloadFolder());
            return Leftover::Discarded;
        }
    }
    journal->putInPlace(true);
    finishedNotes = journal->notes;
    qCInfo(lcUpdate).noquote() << "finished the update to" << journal->version
                               << "that an earlier run left unfinished";
    deleteFolder(downloadFolder());
    return Leftover::Finished;
}

} // namespace qv::update
