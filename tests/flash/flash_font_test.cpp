// The font converter: the first face of a collection as a standalone font, and the family name it goes by.
#include "platform/Error.h"
#include "platform/flash/TrueTypeFont.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

using qv::flash::TrueTypeFont;

// Both fonts are read from the system font folders, and each test skips itself when its file can't
// be read or is empty.
const char kCollection[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char kSingle[] = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// An unreadable file gives an empty array, which the tests treat as "not installed"; an existing
// empty file is treated the same way.
QByteArray readFile(const char *path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a big-endian 32-bit field, as TrueType stores them: bytes 00 01 00 00 give 0x00010000. The
// caller must leave four bytes after `at`.
quint32 u32(const QByteArray &bytes, qint64 at) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
    return value;
}

// The same for a 16-bit field: bytes 00 0F give 15.
quint16 u16(const QByteArray &bytes, qint64 at) {
    return static_cast<quint16>((static_cast<quint8>(bytes.at(at)) << 8) |
                                static_cast<quint8>(bytes.at(at + 1)));
}

// Tag -> table data, from the table directory at `face`; fails the test when a table lies outside the bytes.
QMap<quint32, QByteArray> tables(const QByteArray &bytes, qint64 face) {
    QMap<quint32, QByteArray> found;
    // The table count sits at offset 4 of the face's offset table. The 16-byte records (tag,
    // checksum, offset, length) start at offset 12.
    const quint16 count = u16(bytes, face + 4);
    for (quint16 i = 0; i < count; ++i) {
        // Table 2 of a face at 0 has its record at 12 + 2 * 16 = 44.
        const qint64 record = face + 12 + qint64{i} * 16;
        // Table offsets count from the start of the whole file, so a face inside a collection and
        // a standalone font are read the same way.
        const qint64 offset = u32(bytes, record + 8);
        const qint64 length = u32(bytes, record + 12);
        // A failed check does not stop the loop; the table is still stored from whatever mid
        // returns.
        EXPECT_LE(offset + length, bytes.size()) << "table " << i;
        // A repeated tag overwrites the earlier one in the map.
        found.insert(u32(bytes, record), bytes.mid(offset, length));
    }
    return found;
}

TEST(TrueTypeFont, TakesTheFirstFaceOfACollection) {
    const QByteArray collection = readFile(kCollection);
    if (collection.isEmpty())
        GTEST_SKIP() << kCollection << " is not installed";
    const TrueTypeFont font = TrueTypeFont::fromFileBytes(collection);
    const QByteArray &out = font.bytes();

    // The 12-byte offset table must be there before any field is read.
    ASSERT_GE(out.size(), 12);
    EXPECT_EQ(u32(out, 0), 0x00010000u);
    EXPECT_EQ(out.size() % 4, 0);
    const quint16 count = u16(out, 4);
    // Each table's offset, at byte 8 of its record, must fall on a four-byte boundary.
    for (quint16 i = 0; i < count; ++i)
        EXPECT_EQ(u32(out, 12 + i * 16 + 8) % 4, 0u) << "table " << i;
    // Every table of face 0, byte for byte but the whole-font checksum in 'head', and nothing else.
    auto written = tables(out, 0);
    // In a collection header, byte 12 holds the offset of face 0's offset table, after the tag,
    // the version and the face count.
    auto original = tables(collection, u32(collection, 12));
    EXPECT_EQ(written.keys(), original.keys());
    EXPECT_TRUE(written.contains(0x676C7966 /* glyf */));
    // The whole-font checksum adjustment at bytes 8..11 of 'head' must change in a new file, so it
    // is blanked in both copies before they are compared.
    written[0x68656164].replace(8, 4, "....");
    original[0x68656164].replace(8, 4, "....");
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        EXPECT_TRUE(written.value(it.key()) == it.value()) << "table " << std::hex << it.key();

    // Summing the file as big-endian words, wrapping at 2^32, gives the value TrueType requires
    // once the adjustment is right. This relies on the size being a multiple of four, checked
    // above.
    quint32 sum = 0;
    for (qsizetype i = 0; i < out.size(); i += 4)
        sum += u32(out, i);
    EXPECT_EQ(sum, 0xB1B0AFBAu) << "whole-font checksum";

    // The Macintosh record comes first in the table, but the engine registers the first Unicode one.
    EXPECT_EQ(font.family(), QStringLiteral("文泉驛微米黑"));

    // The output fed back in must come out unchanged, with the same family.
    const TrueTypeFont again = TrueTypeFont::fromFileBytes(out);
    EXPECT_EQ(again.bytes(), out);
    EXPECT_EQ(again.family(), font.family());
}

TEST(TrueTypeFont, PassesASingleFontThrough) {
    const QByteArray single = readFile(kSingle);
    if (single.isEmpty())
        GTEST_SKIP() << kSingle << " is not installed";
    const TrueTypeFont font = TrueTypeFont::fromFileBytes(single);
    EXPECT_EQ(font.bytes(), single);
    EXPECT_EQ(font.family(), QStringLiteral("Droid Sans Fallback"));
}

TEST(TrueTypeFont, RefusesWhatIsNoWholeFont) {
    const QByteArray collection = readFile(kCollection);
    if (collection.isEmpty())
        GTEST_SKIP() << kCollection << " is not installed";
    const QByteArray single = TrueTypeFont::fromFileBytes(collection).bytes();
    // Keeps the collection's tag and version but zeroes its face count at bytes 8..11.
    QByteArray emptyCollection = collection.left(12);
    emptyCollection[8] = emptyCollection[9] = emptyCollection[10] = emptyCollection[11] = '\0';
    QByteArray noName = single;
    // Renames the 'name' tag in the directory, so the table's bytes remain but no entry carries
    // that tag.
    for (qsizetype at = 12; at < 12 + u16(single, 4) * 16; at += 16)
        if (u32(single, at) == 0x6E616D65)
            noName.replace(at, 4, "nam_");

    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"text", QByteArray("not a font at all, just some words")},
        {"collection header only", collection.left(16)},
        {"collection cut in its directory", collection.left(100)},
        {"collection cut in its tables", collection.left(collection.size() / 2)},
        {"collection of no faces", emptyCollection},
        {"font cut in its tables", single.left(single.size() / 2)},
        {"font without a name table", noName},
    };
    // Every case must raise qv::Error, not return a font.
    for (const auto &c : cases)
        EXPECT_THROW(TrueTypeFont::fromFileBytes(c.bytes), qv::Error) << c.what;
}

} // namespace
