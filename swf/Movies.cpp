/*
 * Writes the built movies to files and defines the shared ExternalInterface registration helper
 * and the small probe movie. save writes through QSaveFile, so the target is replaced only when
 * commit succeeds; a failed open, a short write or a failed commit throws Error with the path and
 * the file's error text. The probe registers an echo callback that returns its argument as an
 * fscommand, then sends ready and stops.
 */
#include "swf/Movies.h"

#include "platform/Error.h"
#include "swf/MovieBuilders.h"
#include "swf/MovieKit.h"

#include <QSaveFile>

namespace qv::swf {

namespace {

void save(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Cannot write the movie %1: %2").arg(path, f.errorString()));
}

} // namespace

void addExternalCallback(Actions &a, const QString &name, const QStringList &params, const Actions &body) {
    // Arguments go on the stack last first: the function, null, the name.
    a.function(QString(), params, body);
    // 3 is the argument count CallMethod reads after the method name and object; it then pops
    // name, null and the function in that order.
    a.push({Value::null(), name, 3});
    a.get(QStringLiteral("flash.external.ExternalInterface"));
    // The call's result is unused, so it is popped.
    a.push(QStringLiteral("addCallback")).op(Op::CallMethod).op(Op::Pop);
}

QByteArray buildProbeMovie(int width, int height) {
    Movie movie(width, height);
    movie.setBackground(rgb(0xeef2f6));
    MovieKit kit(movie);
    kit.placeText(8, 8, width - 16, 24, kit.label(QStringLiteral("probe"), 14, rgb(0x334455)));

    Actions echo;
    echo.fscommand(QStringLiteral("echo"), Actions::var(QStringLiteral("arg")));
    Actions frame;
    addExternalCallback(frame, QStringLiteral("echo"), {QStringLiteral("arg")}, echo);
    frame.fscommand(QStringLiteral("ready"), QStringLiteral("1"));
    frame.op(Op::Stop);
    movie.doAction(frame.assemble());
    movie.showFrame();
    return movie.bytes();
}

void writeMainMovie(const QString &path, int chapterCount, int examRoomCount) {
    save(path, buildMainMovie(chapterCount, examRoomCount));
}

void writeQuestionMovie(const QString &path, const QuestionMovieSpec &spec) {
    save(path, buildQuestionMovie(spec));
}

void writeProbeMovie(const QString &path, int width, int height) {
    save(path, buildProbeMovie(width, height));
}

} // namespace qv::swf
