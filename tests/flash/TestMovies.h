#pragma once

#include <QByteArray>
#include <QString>

namespace flashtest {

struct MovieOptions {
    int width = 400;
    int height = 300;
    bool offersOperationType = true;
    bool compressed = true;
};

// An ActionScript 2 movie: on its first frame it registers OperationType (sends the fscommand "op" with the
// argument and returns "got " + argument), sets the variable onLineVersion to "2.5" and sends "ready" with
// its width as args; a button over the whole stage sends "completed" when clicked.
QByteArray questionMovie(const MovieOptions &options = {});
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace flashtest
