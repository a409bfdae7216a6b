#pragma once

#include "platform/flash/FlashErrors.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/os/ProgramFolder.h"
#include "screens/viewPictures.h"

#include <QDir>
#include <QObject>

namespace qv::view {

inline void reportMovieFailure(const QString &file, const QString &reason) {
    reportWhenIdle(qv::flash::movieFailedMessage(QDir::toNativeSeparators(file), reason));
}

// A movie the control cannot play leaves its area blank; the candidate is told which file it was.
inline void reportMovieFailures(TShockwaveFlash *movie) {
    QObject::connect(movie, &TShockwaveFlash::MovieFailed, movie, &reportMovieFailure);
}

// The control takes a name of no file as an unload and says nothing, so a movie of the installation that is
// missing is reported through it, like one that cannot be played: once, and what is then asked of it says
// nothing.
inline void loadMovieOrReport(TShockwaveFlash *movie, const QString &path) {
    movie->setMovie(path);
    if (TShockwaveFlash::resolveMovie(path).isEmpty())
        movie->failMovie(qv::os::programPath(path), QStringLiteral("文件不存在或无法读取"));
}

// A movie shown anew (a question presented, the main window shown) is told again when it cannot be played;
// the reloads of the same showing (a demonstration) go through loadMovieOrReport and say nothing more.
inline void showMovieOrReport(TShockwaveFlash *movie, const QString &path) {
    movie->beginShowing();
    loadMovieOrReport(movie, path);
}

} // namespace qv::view
