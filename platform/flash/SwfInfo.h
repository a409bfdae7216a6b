#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace qv::flash {

// What the host needs to know of a movie before it plays it.
struct SwfInfo {
    bool valid = false;
    bool compressedLzma = false; // "ZWS": the header is not read further
    int version = 0;
    quint32 length = 0; // as the header declares it: the movie's length unpacked, header included
    int width = 0;
    int height = 0;
    double frameRate = 0;
    bool actionScript3 = false;
    quint32 background = 0xffffff;
};

// These read and unpack only the first bytes of the movie, whatever its size.
SwfInfo readSwfInfo(QIODevice &device);
SwfInfo readSwfInfo(const QByteArray &bytes);
SwfInfo readSwfInfoFile(const QString &path);

} // namespace qv::flash
