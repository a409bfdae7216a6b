#pragma once

#include "update/UpdateManifest.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv::update {

Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

// The download folder: "update" in the program folder.
QString downloadFolder();
// The journal of the files written beside their targets: listed before the first is written, kept until the
// last is renamed, so whatever a kill leaves can be removed (before the commit) or finished (after it).
QString journalPath();
// Where the updater of the previous version kept its journal.
QString oldJournalPath();

// A name from the network or the journal must stay inside the program folder and out of the download folder,
// which holds the journal and is deleted after the run; "\" counts as a folder separator. Raises qv::Error.
void checkName(const QString &name);
// The name with "/" between its folders.
QString localName(const QString &name);
// Where a run writes the file for target before it renames it over target.
QString temporaryOf(const QString &target, const QString &token);
// The permission bits a file written at path takes: those of the file it replaces, else fallback's, else
// 0644.
int permissionsFor(const QString &path, const QString &fallback = {});
// A version text as a number, at the 15 significant digits to which a bank that keeps its version as a
// number gives it back; false for anything else.
bool readVersion(const QString &text, double &value);
// Deletes a folder tree, never what a link in it or in its place points to; true when it is gone.
bool deleteFolder(const QString &path);

// One run's journal: what it writes beside the program's files, and the bank version its commit sets.
struct UpdateJournal {
    QString version; // the bank's version once the update is committed
    QString token;   // names the temporaries of this update
    QString notes;
    QStringList folders;             // made for the update, parents first
    QList<UpdateManifestFile> files; // names relative to the program folder, "/" between folders

    QByteArray toJson() const;
    // The journal is a file on the disk like any other: only one in the form toJson() writes, whose names
    // stay inside the program folder, is acted on. Raises qv::Error with the reason for any other.
    static UpdateJournal parse(const QByteArray &bytes);

    // Puts the journal at its place, through to the disk.
    void write() const;
    // Renames each written file over its target. A file renamed already is passed over; one whose temporary
    // is gone or damaged is written again from its download first.
    void putInPlace(bool checkTemporaries) const;
    // Removes the temporaries and the folders made for them.
    void discard() const;
};

// What an earlier run left: nothing; an update cut off before its commit, now removed; or one cut off after
// it, now finished (its notes in finishedNotes). A journal that cannot be acted on is reported through
// report; one that cannot be read or moved aside stays for the next start unless runFollows, when it goes
// with the download folder. Raises when the finishing fails or a file it needs cannot be read; the journal
// and the downloads stay for the next attempt. The caller holds the program folder's lock.
enum class Leftover { None, Discarded, Finished };
Leftover finishLeftover(const std::function<void(const QString &)> &report, QString &finishedNotes,
                        bool runFollows);

} // namespace qv::update
