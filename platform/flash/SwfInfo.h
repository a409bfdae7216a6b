#pragma once

#include <QByteArray>
#include <QString>

namespace qv::flash {

// What the host needs to know of a movie before it plays it.
struct SwfInfo {
    bool valid = false;
    bool compressedLzma = false; // "ZWS": the header is not read further
    int version = 0;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    bool actionScript3 = false;
    quint32 background = 0xffffff;
};

SwfInfo readSwfInfo(const QByteArray &bytes);
SwfInfo readSwfInfoFile(const QString &path);

} // namespace qv::flash
