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

// Whether the file holds a whole movie: one that reaches the length its header declares (a plain movie as
// long as it says, a packed one whose stream unpacks through to it, an LZMA one as long as its header's
// packed length), or one shorter than declared whose tags are whole up to its End tag (a packed one: or up
// to the proper end of its stream). A packed movie is unpacked a piece at a time, never held. A cut movie
// may not even show its first frame.
bool swfFileComplete(const QString &path);

} // namespace qv::flash
