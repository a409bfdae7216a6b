#include "update/UpdateJournal.h"

#include "engine/Kelv.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/os/AtomicFile.h"

#include <QCryptographicHash>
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
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

// What a file at path holds against a file of the journal. A file that cannot be read is neither: it may be
// the one, and only a later start can tell.
enum class Content { Same, Differs, Unreadable };

Content compare(const QString &path, const UpdateManifestFile &file, QString &why) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Content::Differs;
        why = QStringLiteral("%1 cannot be read: %2")
                  .arg(QDir(TKelv::ProgramFolder()).relativeFilePath(path),
                       QString::fromLocal8Bit(std::strerror(errno)));
        return Content::Unreadable;
    }
    if (!S_ISREG(info.st_mode) || info.st_size != file.size)
        return Content::Differs;
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) {
        why = QStringLiteral("%1 cannot be read: %2")
                  .arg(QDir(TKelv::ProgramFolder()).relativeFilePath(path), f.errorString());
        return Content::Unreadable;
    }
    return hash.result().toHex() == file.sha256 ? Content::Same : Content::Differs;
}

bool matches(const QString &path, const UpdateManifestFile &file) {
    QString why;
    return compare(path, file, why) == Content::Same;
}

// Whether putInPlace(true) finds the file's content: in place already, in its temporary, or in its download.
Content canPutInPlace(const UpdateManifestFile &file, const QString &token, QString &why) {
    const QString target = programPath(file.name);
    const QString temporary = temporaryOf(target, token);
    const Content here = compare(QFileInfo::exists(temporary) ? temporary : target, file, why);
    if (here == Content::Same)
        return Content::Same;
    QString downloadWhy;
    const Content download = compare(downloadFolder() + QLatin1Char('/') + file.name, file, downloadWhy);
    if (download == Content::Same)
        return Content::Same;
    if (here == Content::Unreadable)
        return Content::Unreadable;
    why = downloadWhy;
    return download;
}

// A name whose folders on the way include a link would reach outside the program folder.
bool passesThroughLink(const QString &name) {
    const QStringList parts = localName(name).split(QLatin1Char('/'));
    QString path = TKelv::ProgramFolder();
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += parts.at(i);
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
        if (S_ISLNK(info.st_mode))
            return true;
        path += QLatin1Char('/');
    }
    return false;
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
// the installation for whoever looks into it, and reported, so that it stops no later run. False when it
// cannot be moved (another file system, a read-only folder): it stays where it is, reported so.
bool setJournalAside(const QString &path, const QString &why,
                     const std::function<void(const QString &)> &report) {
    const QString aside = TKelv::ProgramFolder() + QStringLiteral("update.journal.refused-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        report(
            QStringLiteral("The journal of the unfinished update is refused (%1) and cannot be set aside: %2")
                .arg(why, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    qv::os::syncFolder(TKelv::ProgramFolder());
    report(QStringLiteral("The journal of the unfinished update is refused (%1); it is kept as %2")
               .arg(why, QFileInfo(aside).fileName()));
    return true;
}

// No journal lists the files of a large update in more than this.
constexpr qint64 MaxJournalBytes = 16 * 1024 * 1024;

struct JournalFile {
    enum { Absent, Read, Refused, Unreadable } state = Absent;
    QByteArray bytes;
    QString reason;
};

struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    // Keeps the errno of the call that gave next.
    void reset(int next) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        fd = next;
        errno = error;
    }
};

JournalFile unreadable() {
    return {JournalFile::Unreadable, {}, QString::fromLocal8Bit(std::strerror(errno))};
}

// The journal at relative (inside the download folder), read only as a regular file of its own, never
// through a link and never by waiting on it: a pipe or a device there would stop every start. A folder on
// the way that is a link or no folder holds no journal of a run.
JournalFile readJournalFile(const QString &relative) {
    const QStringList parts = relative.split(QLatin1Char('/'));
    Fd dir;
    dir.reset(::open(QFile::encodeName(downloadFolder()).constData(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    for (qsizetype i = 0; dir.fd >= 0 && i + 1 < parts.size(); ++i)
        dir.reset(::openat(dir.fd, QFile::encodeName(parts.at(i)).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? JournalFile{} : unreadable();
    const QByteArray name = QFile::encodeName(parts.last());
    const auto refused = [](const QString &why) { return JournalFile{JournalFile::Refused, {}, why}; };
    const auto check = [&](const struct stat &info) -> std::optional<JournalFile> {
        if (S_ISLNK(info.st_mode))
            return refused(QStringLiteral("it is a link"));
        if (!S_ISREG(info.st_mode))
            return refused(QStringLiteral("it is no regular file"));
        if (info.st_size > MaxJournalBytes)
            return refused(QStringLiteral("it is larger than %1 bytes").arg(MaxJournalBytes));
        return std::nullopt;
    };
    struct stat info {};
    if (::fstatat(dir.fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? JournalFile{} : unreadable();
    if (const auto no = check(info))
        return *no;
    Fd file;
    file.reset(::openat(dir.fd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0)
        return errno == ELOOP ? refused(QStringLiteral("it is a link")) : unreadable();
    // The entry may have been changed between the two looks.
    if (::fstat(file.fd, &info) != 0)
        return unreadable();
    if (const auto no = check(info))
        return *no;
    JournalFile journal{JournalFile::Read, {}, {}};
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return unreadable();
        if (n == 0)
            return journal;
        journal.bytes.append(buffer, n);
        if (journal.bytes.size() > MaxJournalBytes)
            return refused(QStringLiteral("it is larger than %1 bytes").arg(MaxJournalBytes));
    }
}

} // namespace

QString downloadFolder() {
    return TKelv::ProgramFolder() + QStringLiteral("update");
}

// No name of an update may begin with the download folder's, so no download takes the journal's place.
QString journalPath() {
    return downloadFolder() + QStringLiteral("/update/journal");
}

QString oldJournalPath() {
    return downloadFolder() + QStringLiteral("/update.journal");
}

void checkName(const QString &name) {
    const QString path = localName(name);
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
    // A link in the folder's place, or in it, is removed as a link: what it points to is no part of the tree.
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(name.constData()) == 0;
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

Leftover finishLeftover(const std::function<void(const QString &)> &report, QString &finishedNotes,
                        bool runFollows) {
    struct stat info {};
    if (::lstat(QFile::encodeName(downloadFolder()).constData(), &info) != 0)
        return Leftover::None;
    if (!S_ISDIR(info.st_mode)) {
        deleteFolder(downloadFolder());
        qCInfo(lcUpdate) << "removed what stood in the place of the download folder";
        return Leftover::Discarded;
    }
    // The updater of the previous version kept its journal at the old place; a run it committed and a kill
    // cut off is finished or undone like one of this version.
    QString place = journalPath();
    JournalFile found = readJournalFile(QStringLiteral("update/journal"));
    if (found.state == JournalFile::Absent) {
        place = oldJournalPath();
        found = readJournalFile(QFileInfo(place).fileName());
    }
    // What cannot be read, or cannot be moved out of the way, is left as it is for the next start; a run
    // the candidate asked for removes it with the download folder and goes on.
    const auto leave = [&]() {
        if (!runFollows)
            return Leftover::None;
        deleteFolder(downloadFolder());
        return Leftover::Discarded;
    };
    const auto refuse = [&](const QString &why) {
        if (!setJournalAside(place, why, report))
            return leave();
        deleteFolder(downloadFolder());
        return Leftover::Discarded;
    };
    std::optional<UpdateJournal> journal;
    switch (found.state) {
    case JournalFile::Absent:
        // Downloads of a run that ended before it wrote anything beside the program's files.
        deleteFolder(downloadFolder());
        qCInfo(lcUpdate) << "removed the downloads of an interrupted update";
        return Leftover::Discarded;
    case JournalFile::Unreadable:
        report(QStringLiteral("The journal of the unfinished update cannot be read: %1").arg(found.reason));
        return leave();
    case JournalFile::Refused:
        return refuse(found.reason);
    case JournalFile::Read:
        try {
            journal = UpdateJournal::parse(found.bytes);
        } catch (const qv::Error &e) {
            return refuse(QString::fromUtf8(e.what()));
        }
        break;
    }
    QStringList names = journal->folders;
    for (const UpdateManifestFile &file : journal->files)
        names.append(file.name);
    for (const QString &name : names)
        if (passesThroughLink(name))
            return refuse(QStringLiteral("%1 passes through a link").arg(name));
    if (!sameVersion(TdbCtl::GetVersion(), journal->version)) {
        journal->discard();
        deleteFolder(downloadFolder());
        qCInfo(lcUpdate) << "removed what an update interrupted before its commit had written";
        return Leftover::Discarded;
    }
    // A committed run leaves each file in place, beside its target or among the downloads. A journal that
    // names one it did not leave can never be finished, and would stop every later run; one whose file
    // cannot be read now may be finished by a later start.
    for (const UpdateManifestFile &file : journal->files) {
        QString why;
        switch (canPutInPlace(file, journal->token, why)) {
        case Content::Same:
            break;
        case Content::Unreadable:
            fail(QStringLiteral("The unfinished update to %1 cannot be finished yet: %2")
                     .arg(journal->version, why));
        case Content::Differs:
            return refuse(QStringLiteral("%1 is neither in place nor beside it nor among the downloads")
                              .arg(file.name));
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
