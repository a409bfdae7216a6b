/*
 * Parses a plain (FWS) or zlib (CWS) movie into a Movie. parse checks the signature and declared
 * length and decodes the stage rectangle, then walkTags walks the tag stream, recursing into
 * sprites and gathering frame counts and action blocks. checkActions then checks each gathered
 * block. Only the first problem found is kept in error.
 */
#pragma once

// A reader for the movies under test: checks the container's structure and gathers the action blocks.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <set>
#include <vector>

namespace swftest {

struct Tag {
    int code = 0;
    QByteArray body;
};

struct Movie {
    QString error; // empty when the structure holds
    int version = 0;
    int width = 0, height = 0; // pixels
    int declaredFrames = 0, shownFrames = 0;
    std::vector<Tag> tags;                // top level
    std::vector<QByteArray> actionBlocks; // frame scripts and button actions
};

// Little-endian reads with no bounds check; callers keep every byte read inside b.
inline quint32 u16(const QByteArray &b, qsizetype at) {
    return quint32(quint8(b[at])) | (quint32(quint8(b[at + 1])) << 8);
}

inline quint32 u32(const QByteArray &b, qsizetype at) {
    return u16(b, at) | (u16(b, at + 2) << 16);
}

// Walks action records: each length stays inside the block, branches land on record starts, End closes it.
inline QString checkActions(const QByteArray &block) {
    std::set<qsizetype> starts;
    std::vector<qsizetype> branchTargets;
    qsizetype i = 0;
    while (i < block.size()) {
        starts.insert(i);
        const quint8 code = quint8(block[i]);
        // End must be the last byte, and branch targets are checked only here, once every record
        // start is known.
        if (code == 0) {
            if (i + 1 != block.size())
                return QStringLiteral("bytes after the end action");
            for (qsizetype t : branchTargets)
                if (!starts.count(t))
                    return QStringLiteral("branch into the middle of a record");
            return {};
        }
        // Codes below 0x80 are single-byte actions with no length field.
        if (code < 0x80) {
            ++i;
            continue;
        }
        if (i + 3 > block.size())
            return QStringLiteral("truncated record header");
        // A long record is one code byte, a 16-bit length, then that many payload bytes; e.g. a
        // record at 10 with length 2 ends at 15.
        const qsizetype length = qsizetype(u16(block, i + 1));
        if (i + 3 + length > block.size())
            return QStringLiteral("record runs past the block");
        // The branch offset is signed and counts from i+5, the end of a record of length 2; e.g. a
        // record at 10 with offset -5 targets 10.
        if (code == 0x99 || code == 0x9D)
            branchTargets.push_back(i + 5 + qint16(u16(block, i + 3)));
        i += 3 + length;
    }
    return QStringLiteral("no end action");
}

inline QString walkTags(const QByteArray &data, qsizetype at, std::vector<Tag> &tags, int &frames,
                        Movie &movie) {
    while (true) {
        if (at + 2 > data.size())
            return QStringLiteral("tag stream ends without End");
        const quint32 header = u16(data, at);
        at += 2;
        // The low six bits hold the length, with 0x3f meaning a 32-bit length follows; e.g. header
        // 0x0304 is code 12 with a 4-byte body.
        qsizetype length = header & 0x3f;
        if (length == 0x3f) {
            if (at + 4 > data.size())
                return QStringLiteral("truncated long tag header");
            length = qsizetype(u32(data, at));
            at += 4;
        }
        if (at + length > data.size())
            return QStringLiteral("tag runs past the data");
        Tag tag{int(header >> 6), data.mid(at, length)};
        at += length;
        tags.push_back(tag);
        if (tag.code == 0)
            return at == data.size() ? QString() : QStringLiteral("bytes after End");
        if (tag.code == 1)
            ++frames;
        if (tag.code == 12)
            movie.actionBlocks.push_back(tag.body);
        // Button tag: bytes 3-4 give the offset from byte 3 to the first condition record, and 0
        // means none. Each record opens with a 16-bit size to the next record (0 for the last) and
        // two condition bytes before its actions.
        if (tag.code == 34 && tag.body.size() >= 5) {
            const qsizetype offset = qsizetype(u16(tag.body, 3));
            qsizetype cond = offset == 0 ? tag.body.size() : 3 + offset;
            while (cond < tag.body.size()) {
                const qsizetype size = qsizetype(u16(tag.body, cond));
                const qsizetype end = size == 0 ? tag.body.size() : cond + size;
                if (end > tag.body.size() || end < cond + 4)
                    return QStringLiteral("button action size out of range");
                movie.actionBlocks.push_back(tag.body.mid(cond + 4, end - cond - 4));
                cond = end;
            }
        }
        // Sprite: bytes 2-3 give its frame count and its tags start at byte 4; its action blocks
        // join the movie's list.
        if (tag.code == 39) {
            std::vector<Tag> inner;
            int innerFrames = 0;
            const QString error = walkTags(tag.body, 4, inner, innerFrames, movie);
            if (!error.isEmpty())
                return QStringLiteral("sprite: ") + error;
            if (innerFrames != int(u16(tag.body, 2)))
                return QStringLiteral("sprite frame count differs");
        }
    }
}

inline Movie parse(const QByteArray &file) {
    Movie m;
    if (file.size() < 8 || (!file.startsWith("FWS") && !file.startsWith("CWS"))) {
        m.error = QStringLiteral("bad signature");
        return m;
    }
    m.version = quint8(file[3]);
    const quint32 declared = u32(file, 4);
    QByteArray data = file.mid(8);
    // qUncompress wants a big-endian length prefix, so the uncompressed size, the declared length
    // minus the 8-byte header, is prepended.
    if (file.startsWith("CWS")) {
        QByteArray prefixed(4, '\0');
        qToBigEndian(declared - 8, prefixed.data());
        data = qUncompress(prefixed + data);
    }
    if (quint32(data.size()) + 8 != declared) {
        m.error = QStringLiteral("declared length %1, found %2").arg(declared).arg(data.size() + 8);
        return m;
    }
    // RECT: 5-bit width, then four signed fields.
    const int bits = quint8(data[0]) >> 3;
    // Reads field index as a bits-wide signed value after the 5-bit size, most significant bit
    // first; e.g. bits 3 and raw 101 give 5-8 = -3.
    auto field = [&](int index) {
        qint64 v = 0;
        for (int b = 0; b < bits; ++b) {
            const int pos = 5 + index * bits + b;
            v = (v << 1) | ((quint8(data[pos / 8]) >> (7 - pos % 8)) & 1);
        }
        if (bits > 0 && (v >> (bits - 1)) & 1)
            v -= qint64(1) << bits;
        return int(v);
    };
    // Twips to pixels at 20 per pixel; e.g. xMin 0 and xMax 16000 give width 800.
    m.width = (field(1) - field(0)) / 20;
    m.height = (field(3) - field(2)) / 20;
    // The rectangle's bytes, rounded up; e.g. bits 15 gives (5+60+7)/8 = 9. Two frame-rate bytes
    // come next, then the frame count.
    const qsizetype rectBytes = (5 + 4 * bits + 7) / 8;
    m.declaredFrames = int(u16(data, rectBytes + 2));
    m.error = walkTags(data, rectBytes + 4, m.tags, m.shownFrames, m);
    if (m.error.isEmpty() && m.shownFrames != m.declaredFrames)
        m.error = QStringLiteral("frame count differs");
    for (const QByteArray &block : m.actionBlocks) {
        if (m.error.isEmpty())
            m.error = checkActions(block);
    }
    return m;
}

// True when the NUL-terminated string appears in some action block (in the constant pool or inline).
inline bool hasActionString(const Movie &m, const QString &text) {
    QByteArray needle = text.toUtf8();
    needle.append('\0');
    for (const QByteArray &block : m.actionBlocks) {
        qsizetype from = 0;
        while ((from = block.indexOf(needle, from)) >= 0) {
            // The match must start the block or follow a NUL or control byte, so the tail of a
            // longer string does not count.
            if (from == 0 || block[from - 1] == '\0' || quint8(block[from - 1]) < 0x20)
                return true;
            ++from;
        }
    }
    return false;
}

} // namespace swftest
