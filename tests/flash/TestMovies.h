#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace flashtest {

struct MovieOptions {
    int width = 400;
    int height = 300;
    bool offersOperationType = true;
    bool compressed = true;
    // Addresses the movie loads itself, after it is ready: the first into level 2, the next into level 3.
    QStringList loads = {};
};

// An ActionScript 2 movie: on its first frame it registers OperationType (sends the fscommand "op" with the
// argument and returns "got " + argument), sets the variable onLineVersion to "2.5" and sends "ready" with
// its width as args, then loads options.loads; a button over the whole stage sends "completed" when clicked.
QByteArray questionMovie(const MovieOptions &options = {});
// A 400 x 300 movie stopped on its only frame, without sound: a script moves its square to the other side
// every 5 s and leaves it still in between; the timeline stays where it is.
QByteArray movieThatMovesNowAndThen();
// An ActionScript 3 movie of one empty frame, as a player of some other package would be: it registers no
// function at all.
QByteArray actionScript3Movie();
// questionMovie(options), packed, with a tag of padding zero bytes after its first tags: a file of a few
// hundred KB at most that unpacks to its movie plus padding bytes. The movie is never held unpacked.
QByteArray paddedMovie(const MovieOptions &options, quint32 padding);
// A plain movie packed as it stands, its header's declared length kept.
QByteArray packedMovie(const QByteArray &plain);
// The movie with its header declaring extra bytes more than it holds, as some authoring tools write it.
QByteArray overstatedMovie(QByteArray movie, quint32 extra);
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace flashtest
