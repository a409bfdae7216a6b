/*
 * Byte-level tests for the SWF encoding layer: BitWriter bit packing, RECT and MATRIX records, tag
 * headers, PlaceObject2, DefineButton2, font and edit-text definitions, the file header with and
 * without compression, and the action assembler. Expected output is written as spaced hex strings
 * and decoded with hex, so every assertion compares exact bytes.
 */
#include "platform/Error.h"
#include "swf/Actions.h"
#include "swf/BitWriter.h"
#include "swf/SwfWriter.h"

#include <gtest/gtest.h>

using namespace qv::swf;

namespace {

// Spaces are removed before decoding, so "12 34 e0" gives three bytes.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(SwfBits, PacksFieldsMostSignificantBitFirst) {
    BitWriter w;
    w.writeUB(5, 3);  // 101
    w.writeSB(-1, 2); // 11
    w.writeUB(1, 1);  // 1, then two bits of padding
    // 101, then 11, then 1 gives 101111; take() pads the partial byte with zeros to 10111100,
    // which is 0xbc.
    EXPECT_EQ(w.take(), hex("bc"));

    BitWriter wide;
    wide.writeUB(0x1234, 16);
    // -2 in 4 bits is 1110, which padded gives 0xe0 after the two full bytes.
    wide.writeSB(-2, 4); // 1110
    EXPECT_EQ(wide.take(), hex("12 34 e0"));
}

TEST(SwfBits, SignedAndUnsignedWidths) {
    struct Case {
        qint32 value;
        int bits;
    };
    // signedBits counts a two's-complement width that includes the sign: 127 needs 8 bits, 128
    // needs 9, -128 fits in 8, and 11000 needs 15 because it is at least 2^13 but below 2^14.
    for (const Case &c : {Case{0, 1}, Case{1, 2}, Case{-1, 1}, Case{-2, 2}, Case{127, 8}, Case{-128, 8},
                          Case{128, 9}, Case{11000, 15}, Case{-16384, 15}})
        EXPECT_EQ(BitWriter::signedBits(c.value), c.bits) << c.value;
    // Zero needs no bits at all in the unsigned case.
    EXPECT_EQ(BitWriter::unsignedBits(0), 0);
    EXPECT_EQ(BitWriter::unsignedBits(31), 5);
}

TEST(SwfRecords, RectOfA550By400Stage) {
    // Nbits 15, then 0, 11000, 0, 8000 twips: the stage rectangle most SWF headers start with.
    EXPECT_EQ(encodeRect(Rect::fromPixels(0, 0, 550, 400)), hex("78 00 05 5f 00 00 0f a0 00"));
    // Nbits 1 for an empty rectangle: 5 + 4 bits.
    EXPECT_EQ(encodeRect(Rect{}), hex("08 00"));
}

TEST(SwfRecords, MatrixTranslateOnlyAndScaled) {
    // no scale, no rotate, NTranslateBits 6, x 20 (010100), y -20 (101100)
    EXPECT_EQ(encodeMatrix(Matrix::at(1, -1)), hex("0c a5 80"));
    Matrix m;
    m.scaleX = 2;
    m.scaleY = 0.5;
    // HasScale, NScaleBits 19, 0x20000 and 0x08000, no rotate, NTranslateBits 0
    BitWriter w;
    w.writeUB(1, 1);
    w.writeUB(19, 5);
    w.writeSB(0x20000, 19);
    w.writeSB(0x8000, 19);
    w.writeUB(0, 1);
    w.writeUB(0, 5);
    EXPECT_EQ(encodeMatrix(m), w.take());
}

TEST(SwfTags, ShortAndLongRecordHeaders) {
    // Short header: code << 6 | length, little-endian. ShowFrame 1 gives 0x0040, and
    // SetBackgroundColor 9 with 3 bytes gives 0x0243.
    EXPECT_EQ(tagRecord(TagCode::ShowFrame, {}), hex("40 00"));
    EXPECT_EQ(tagRecord(TagCode::SetBackgroundColor, hex("ff 80 00")), hex("43 02 ff 80 00"));
    // 63 bytes no longer fit the six length bits.
    const QByteArray body(63, 'x');
    // Long form: the length field is set to 0x3f and a 32-bit length follows. DoAction 12 gives
    // 0x033f, then 63 as four bytes.
    EXPECT_EQ(tagRecord(TagCode::DoAction, body), hex("3f 03 3f 00 00 00") + body);
    // The third argument forces the long form even for one byte: 32 << 6 | 63 is 0x083f.
    EXPECT_EQ(tagRecord(TagCode::DefineShape3, hex("01"), true), hex("3f 08 01 00 00 00 01"));
}

TEST(SwfTags, PlaceObject2WithNameAndMatrix) {
    Placement p;
    p.depth = 3;
    p.characterId = 7;
    p.matrix = Matrix::at(1, -1);
    p.name = QStringLiteral("sel");
    // Flags 0x26 set HasName, HasMatrix and HasCharacter; the name ends with its NUL, which is why
    // the length is 4.
    EXPECT_EQ(placeObject2(p), hex("26 03 00 07 00 0c a5 80") + QByteArray("sel", 4));
    Placement move;
    move.depth = 2;
    // With only the depth set, the flags are just 0x01 (move) followed by the depth.
    EXPECT_EQ(placeObject2(move), hex("01 02 00"));
}

TEST(SwfTags, DefineButton2OffsetsPointAtTheActions) {
    const QByteArray play = hex("06 00");
    const QByteArray stop = hex("07 00");
    const QByteArray button = defineButton2(
        9, {{ButtonState::All, 4, 1, {}}},
        {{ButtonCondition::OverDownToOverUp, 0, play}, {ButtonCondition::IdleToOverUp, 13, stop}});
    // id, flags, ActionOffset 2 + record (1+2+2+matrix 1+cxform 1) + end flag = 10
    const QByteArray expected = hex("09 00 00 0a 00") + hex("0f 04 00 01 00 00 00") + hex("00") +
                                hex("06 00 08 00") + play + hex("00 00 01 1a") + stop;
    EXPECT_EQ(button, expected);
}

TEST(SwfTags, DeviceFontAndEditText) {
    // Font id 2, a flags byte, language 0, name length 5, the name, then a zero glyph count.
    EXPECT_EQ(defineDeviceFont(2, QStringLiteral("_sans")),
              hex("02 00 04 00 05") + QByteArray("_sans") + hex("00 00"));
    TextOptions o;
    o.fontId = 2;
    o.size = 12;
    o.color = rgb(0x112233);
    o.text = QStringLiteral("A");
    const QByteArray text = defineEditText(5, 0, 0, 1, 1, o);
    // defineEditText takes pixel bounds, so the 1x1 box at the origin becomes the 20-twip rect;
    // size 12 becomes 240 (0xf0).
    const QByteArray rect = encodeRect(Rect{0, 20, 0, 20});
    // HasText|ReadOnly|HasTextColor|HasFont, NoSelect; font 2 at 240 twips; empty variable name; "A"
    EXPECT_EQ(text, hex("05 00") + rect + hex("8d 10 02 00 f0 00 11 22 33 ff 00 41 00"));
}

TEST(SwfMovie, HeaderLengthsAndCompression) {
    // Frame rate 12 is stored as 8.8 fixed "00 0c" and version 10 as the 0x0a byte. The single
    // showFrame gives a frame count of 1, and FileAttributes (69 << 6 | 4 = 0x1144) is written
    // with four zero bytes.
    Movie movie(550, 400, 12, 10);
    movie.showFrame();
    const QByteArray plain = movie.bytes(false);
    const QByteArray body = hex("78 00 05 5f 00 00 0f a0 00") + hex("00 0c 01 00") +
                            hex("44 11 00 00 00 00") + hex("40 00") + hex("00 00");
    EXPECT_EQ(plain, QByteArray("FWS\x0a", 4) + hex("1f 00 00 00") + body);
    // 8 header bytes + 9 rect + 4 rate and count + 6 + 2 + 2 give 31, which is 0x1f.
    EXPECT_EQ(plain.size(), 0x1f);

    const QByteArray packed = movie.bytes(true);
    ASSERT_TRUE(packed.startsWith("CWS\x0a"));
    EXPECT_EQ(packed.mid(4, 4), hex("1f 00 00 00")); // the uncompressed length
    // qUncompress expects a 4-byte big-endian length before the zlib stream; 0x17 = 23 is the body
    // length, 31 - 8.
    QByteArray zlib = hex("00 00 00 17") + packed.mid(8);
    EXPECT_EQ(qUncompress(zlib), body);
}

TEST(SwfActions, PushEncodingsWithoutPool) {
    Actions a;
    // assemble(false) skips the constant pool, so the string is inlined as type 0. The types are:
    // 7 for the integer, 5 for the boolean, 2 for null, 3 for a default Value, 4 for a register,
    // and 6 for a double with its high word first. The Push length 23 is 3 + 5 + 2 + 1 + 1 + 2 +
    // 9.
    a.push({"a", 1, true, Value::null(), Value(), Value::reg(2), 1.5});
    const QByteArray expected = hex("96 17 00") + hex("00 61 00") + hex("07 01 00 00 00") + hex("05 01") +
                                hex("02") + hex("03") + hex("04 02") + hex("06 00 00 f8 3f 00 00 00 00") +
                                hex("00");
    EXPECT_EQ(a.assemble(false), expected);
}

TEST(SwfActions, ConstantPoolIsSharedWithFunctionBodies) {
    Actions body;
    body.push("x").op(Op::GetVariable);
    Actions a;
    a.push("x").function(QStringLiteral("f"), {QStringLiteral("y")}, body).push("z");
    // The pool holds "x" then "z", and every push of them, inside the function body too, uses a
    // one-byte index of type 8. The function and parameter names stay inline.
    const QByteArray expected = hex("88 06 00 02 00 78 00 7a 00")                     // pool: "x", "z"
                                + hex("96 02 00 08 00")                               // push constant 0
                                + hex("8e 0c 00 66 00 01 00 04 00 00 00 79 00 06 00") // f(y), body 6 bytes
                                + hex("96 02 00 08 00 1c")                            // body
                                + hex("96 02 00 08 01") + hex("00");
    EXPECT_EQ(a.assemble(), expected);
}

TEST(SwfActions, BranchesForwardAndBackward) {
    Actions forward;
    const Actions::Label end = forward.newLabel();
    forward.jump(end).op(Op::Play).bind(end).op(Op::Stop);
    // Branch offsets count from the end of the branch instruction. Forward, the jump skips the
    // 1-byte Play; backward, the branch ends at byte 6 and targets 0, giving -6 (fa ff).
    EXPECT_EQ(forward.assemble(false), hex("99 02 00 01 00 06 07 00"));

    Actions backward;
    const Actions::Label top = backward.newLabel();
    backward.bind(top).op(Op::Play).branchIfTrue(top);
    EXPECT_EQ(backward.assemble(false), hex("06 9d 02 00 fa ff 00"));

    Actions unbound;
    unbound.jump(unbound.newLabel());
    // A jump to a label that is never bound is rejected at assembly with qv::Error.
    EXPECT_THROW(unbound.assemble(false), qv::Error);
}

TEST(SwfActions, FscommandAndExternalCallCalls) {
    Actions url;
    url.getUrl(QStringLiteral("FSCommand:quit"), QString());
    // GetURL writes two NUL-terminated strings; the empty target contributes only its NUL, giving
    // length 15 + 1.
    EXPECT_EQ(url.assemble(false), hex("83 10 00") + QByteArray("FSCommand:quit\0\0", 16) + hex("00"));

    Actions fs;
    fs.fscommand(QStringLiteral("ready"), QStringLiteral("1"));
    // fscommand pushes the "FSCommand:" URL and the argument, then uses GetURL2 (0x9a) with flags
    // 0 instead of GetURL.
    EXPECT_EQ(fs.assemble(false), hex("96 11 00 00") + QByteArray("FSCommand:ready\0", 16) +
                                      hex("96 03 00 00 31 00") + hex("9a 01 00 00") + hex("00"));

    // o.m(1, 2): arguments last first, then the count, the object and the method name
    Actions call;
    call.callMethod(QStringLiteral("o"), QStringLiteral("m"), {Actions::lit(1), Actions::lit(2)});
    // The object is fetched with GetVariable (0x1c) before the method name is pushed and
    // CallMethod (0x52) runs.
    EXPECT_EQ(call.assemble(false), hex("96 05 00 07 02 00 00 00") + hex("96 05 00 07 01 00 00 00") +
                                        hex("96 05 00 07 02 00 00 00") + hex("96 03 00 00 6f 00 1c") +
                                        hex("96 03 00 00 6d 00 52") + hex("00"));
}
