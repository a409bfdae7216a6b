#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWebEngineProfile;

namespace qv::flash {

// The program's URL scheme: the host page, the engine files, the shell movies and the program folder's files.
inline constexpr char kScheme[] = "quorvane";
inline constexpr char kOrigin[] = "quorvane://app";
// The type of the empty answer the scheme gives for a program file larger than the engine is given.
inline constexpr char kOverBoundType[] = "application/x-quorvane-over-bound";

// Registers the scheme and sets the web engine's process options; must run before the QApplication is
// created.
void registerUrlScheme();
// Creates the one web profile of the program; runs once, early, after the QApplication exists.
void initializeEngine();
QWebEngineProfile *engineProfile();

// Where the engine's files are: the program folder + "ruffle/" unless a test sets another folder.
QString ruffleFolder();
void setRuffleFolder(const QString &folder);
// Files of the program folder (names relative to it) that movies are never served, such as its secrets.
void setWithheldFiles(const QStringList &names);
// The CJK font movies' device text falls back to, as one TrueType face, and the family name the engine knows
// it by; both empty when no font file is usable.
QByteArray cjkFontBytes();
QString cjkFontFamily();

// The address a movie file is served at; empty when the file lies outside the program folder.
QString movieUrl(const QString &absoluteFile);
QString shellUrl(int width, int height, double frameRate, quint32 background);

} // namespace qv::flash
