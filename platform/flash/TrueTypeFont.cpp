/*
 * Turns the bytes of a .ttf or .ttc file into one standalone font and its family name.
 * fromFileBytes reads the first face's table directory through Reader, which checks bounds and
 * reads big-endian. For a collection, standalone copies that face's tables into a new single-font
 * file with a fresh directory and a recomputed whole-font checksum; a single font keeps its bytes
 * unchanged. familyName then searches the name table. Every out-of-range read and every malformed
 * structure throws qv::Error through fail.
 */
#include "platform/flash/TrueTypeFont.h"

#include "platform/Error.h"

#include <QList>

#include <algorithm>

namespace qv::flash {

namespace {

constexpr quint32 kCollectionTag = 0x74746366; // 'ttcf'
constexpr quint32 kHeadTag = 0x68656164;       // 'head'
constexpr quint32 kNameTag = 0x6E616D65;       // 'name'
constexpr qsizetype kOffsetTableSize = 12;
constexpr qsizetype kTableRecordSize = 16;

[[noreturn]] void fail(const QString &why) {
    throw Error(QStringLiteral("无法读取字体文件：%1").arg(why));
}

// Bounds-checked big-endian reads over bytes it does not own, so the QByteArray must outlive the
// Reader.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    // Offsets and lengths are qint64, so adding two quint32 values from the file cannot overflow.
    // For a 100-byte file, holds(96, 4) is true and holds(97, 4) is false.
    bool holds(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset + length <= m_bytes.size();
    }
    quint16 u16(qint64 offset) const {
        require(offset, 2);
        return static_cast<quint16>((byte(offset) << 8) | byte(offset + 1));
    }
    quint32 u32(qint64 offset) const {
        require(offset, 4);
        return (quint32{byte(offset)} << 24) | (quint32{byte(offset + 1)} << 16) |
               (quint32{byte(offset + 2)} << 8) | quint32{byte(offset + 3)};
    }
    // Throws rather than returning, so callers never see a short read.
    void require(qint64 offset, qint64 length) const {
        if (!holds(offset, length))
            fail(QStringLiteral("文件不完整"));
    }

private:
    quint8 byte(qint64 offset) const { return static_cast<quint8>(m_bytes.at(offset)); }
    const QByteArray &m_bytes;
};

// One 16-byte table directory record, with its fields in file order.
struct Table {
    quint32 tag = 0;
    quint32 checksum = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

// Writes big-endian into bytes that must already exist; out is sized beforehand.
void putU16(QByteArray &out, qsizetype at, quint16 value) {
    out[at] = static_cast<char>(value >> 8);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

void putU32(QByteArray &out, qsizetype at, quint32 value) {
    putU16(out, at, static_cast<quint16>(value >> 16));
    putU16(out, at + 2, static_cast<quint16>(value & 0xFFFF));
}

// Rounds up to a multiple of 4, so 13 becomes 16 and 16 stays 16; tables in the new file start on
// 4-byte boundaries.
qsizetype padded(qsizetype size) {
    return (size + 3) & ~qsizetype{3};
}

// face is the file offset of the face's offset table: 0 for a single font, or the collection's
// entry for its first face.
QList<Table> readDirectory(const Reader &in, qint64 face) {
    const quint32 version = in.u32(face);
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */ && version != 0x4F54544F /* 'OTTO' */)
        fail(QStringLiteral("不是 TrueType 字体"));
    const quint16 count = in.u16(face + 4);
    if (count == 0)
        fail(QStringLiteral("字体没有表"));
    // Checks the whole directory before any record is read, so a table count larger than the file
    // fails with one message.
    in.require(face + kOffsetTableSize, qint64{count} * kTableRecordSize);
    QList<Table> tables;
    tables.reserve(count);
    for (quint16 i = 0; i < count; ++i) {
        const qint64 record = face + kOffsetTableSize + qint64{i} * kTableRecordSize;
        const Table table{in.u32(record), in.u32(record + 4), in.u32(record + 8), in.u32(record + 12)};
        // Table offsets count from the start of the file even inside a collection, which is why
        // they are checked against the whole file.
        if (!in.holds(table.offset, table.length))
            fail(QStringLiteral("字体表超出文件"));
        tables.append(table);
    }
    return tables;
}

// UTF-16 names are big-endian pairs, and an odd trailing byte is dropped. Other names are taken as
// Latin-1.
QString decodeName(const QByteArray &raw, bool utf16) {
    if (!utf16)
        return QString::fromLatin1(raw);
    QString text;
    text.reserve(raw.size() / 2);
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        text.append(QChar(static_cast<char16_t>((static_cast<quint8>(raw.at(i)) << 8) |
                                                static_cast<quint8>(raw.at(i + 1)))));
    return text;
}

// The first family record the engine can decode names the font there: it reads Unicode records only, so a
// Macintosh record serves only a font that has nothing else.
QString familyName(const QByteArray &bytes, const QList<Table> &tables) {
    const Reader in(bytes);
    for (const Table &table : tables) {
        if (table.tag != kNameTag)
            continue;
        // Name table layout: the record count at +2, the string storage offset (relative to the
        // table) at +4, and 12-byte records from +6.
        const qint64 name = table.offset;
        const quint16 count = in.u16(name + 2);
        const qint64 strings = name + in.u16(name + 4);
        QString macName;
        for (quint16 i = 0; i < count; ++i) {
            const qint64 record = name + 6 + qint64{i} * 12;
            if (record + 12 > name + table.length)
                fail(QStringLiteral("名称表不完整"));
            // Only name ID 1, the family name, is considered.
            if (in.u16(record + 6) != 1)
                continue;
            const quint16 platform = in.u16(record);
            const quint16 encoding = in.u16(record + 2);
            const qint64 offset = strings + in.u16(record + 10);
            const quint16 length = in.u16(record + 8);
            in.require(offset, length);
            const QByteArray raw = bytes.mid(offset, length);
            // The Unicode platform and the Windows symbol and BMP encodings are read as UTF-16. A
            // record that decodes empty falls through to the next one.
            if (platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1))) {
                const QString text = decodeName(raw, true);
                if (!text.isEmpty())
                    return text;
            } else if (platform == 1 && macName.isEmpty()) {
                macName = decodeName(raw, false);
            }
        }
        if (!macName.isEmpty())
            return macName;
    }
    // Reached when there is no name table or no usable family record.
    fail(QStringLiteral("字体没有家族名"));
}

QByteArray standalone(const QByteArray &file, qint64 face, const QList<Table> &tables) {
    const Reader in(file);
    // The new file holds one offset table plus one record per table. With two tables of lengths 5
    // and 8, this is 12 + 32 = 44 bytes, and size becomes 44 + 8 + 8 = 60.
    const qsizetype directory = kOffsetTableSize + tables.size() * kTableRecordSize;
    qsizetype size = directory;
    for (const Table &table : tables)
        size += padded(table.length);
    QByteArray out(size, '\0');
    // The face's version and table count are still correct, because the new file keeps the same
    // tables.
    std::copy_n(file.constData() + face, kOffsetTableSize, out.data());
    qsizetype at = directory;
    qsizetype head = -1;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const Table &table = tables.at(i);
        const qsizetype record = kOffsetTableSize + i * kTableRecordSize;
        putU32(out, record, table.tag);
        putU32(out, record + 4, table.checksum);
        putU32(out, record + 8, static_cast<quint32>(at));
        putU32(out, record + 12, table.length);
        // Tables are laid out in directory order. Padding bytes stay zero from out's
        // initialisation.
        std::copy_n(file.constData() + table.offset, table.length, out.data() + at);
        if (table.tag == kHeadTag && table.length >= 12)
            head = at;
        at += padded(table.length);
    }
    // The whole-font checksum in 'head' covers the file, which is new.
    if (head >= 0) {
        // Bytes +8 of head hold the checksum adjustment. It must be zero while the file is summed,
        // and the TrueType format sets it to that constant minus the sum of every 32-bit word.
        // size is a multiple of 4, so the loop never reads past the end.
        putU32(out, head + 8, 0);
        const Reader written(out);
        quint32 sum = 0;
        for (qsizetype i = 0; i < out.size(); i += 4)
            sum += written.u32(i);
        putU32(out, head + 8, 0xB1B0AFBA - sum);
    }
    return out;
}

} // namespace

TrueTypeFont TrueTypeFont::fromFileBytes(const QByteArray &file) {
    const Reader in(file);
    TrueTypeFont font;
    // A collection header holds its tag, a version at +4, the face count at +8 and the first
    // face's offset at +12. Only that first face is used.
    if (in.u32(0) == kCollectionTag) {
        if (in.u32(8) == 0)
            fail(QStringLiteral("字体集为空"));
        const qint64 face = in.u32(12);
        const QList<Table> tables = readDirectory(in, face);
        font.m_bytes = standalone(file, face, tables);
        font.m_family = familyName(file, tables);
    } else {
        // The family is read first, so a file with no usable name throws before its bytes are
        // kept.
        font.m_family = familyName(file, readDirectory(in, 0));
        font.m_bytes = file;
    }
    return font;
}

} // namespace qv::flash
