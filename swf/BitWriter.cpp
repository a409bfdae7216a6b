/*
 * Packs values into a byte buffer bit by bit, most significant bit first, and supplies
 * little-endian byte helpers for fields outside bit-packed records. writeUB collects bits in m_acc
 * and flushes a byte each time eight are held. writeSB and writeFB reduce to writeUB, so negative
 * values go out as their low two's-complement bits. align pads a partial byte with zeros, and
 * appendBytes and take call it first so byte data never starts mid-byte.
 */
#include "swf/BitWriter.h"

#include <QString>
#include <cmath>

namespace qv::swf {

void BitWriter::writeUB(quint32 value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        // Shifts in bit i of value from the top down; value 5 with bits 3 feeds 1, 0, 1.
        m_acc = (m_acc << 1) | ((value >> i) & 1u);
        if (++m_used == 8) {
            m_bytes.append(static_cast<char>(m_acc & 0xffu));
            m_acc = 0;
            m_used = 0;
        }
    }
}

void BitWriter::writeSB(qint32 value, int bits) {
    writeUB(static_cast<quint32>(value), bits);
}

void BitWriter::writeFB(double value, int bits) {
    writeSB(toFixed16(value), bits);
}

void BitWriter::align() {
    if (m_used > 0)
        writeUB(0, 8 - m_used);
}

void BitWriter::appendBytes(const QByteArray &bytes) {
    align();
    m_bytes += bytes;
}

QByteArray BitWriter::take() {
    align();
    QByteArray out;
    out.swap(m_bytes);
    return out;
}

int BitWriter::unsignedBits(quint32 value) {
    int bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

int BitWriter::signedBits(qint32 value) {
    // Negative values count the bits of their complement: -1 gives 0 + 1 = 1, -4 gives 2 + 1 = 3,
    // and 3 gives 2 + 1 = 3.
    return value < 0 ? unsignedBits(~static_cast<quint32>(value)) + 1
                     : unsignedBits(static_cast<quint32>(value)) + 1;
}

qint32 BitWriter::toFixed16(double value) {
    // Rounds to the nearest 1/65536, so 1.5 becomes 98304.
    return static_cast<qint32>(std::lround(value * 65536.0));
}

void appendU8(QByteArray &out, quint32 value) {
    out.append(static_cast<char>(value & 0xffu));
}

// Low byte first: 0x1234 appends 0x34, then 0x12.
void appendU16(QByteArray &out, quint32 value) {
    appendU8(out, value);
    appendU8(out, value >> 8);
}

void appendS16(QByteArray &out, qint32 value) {
    appendU16(out, static_cast<quint32>(value));
}

void appendU32(QByteArray &out, quint32 value) {
    appendU16(out, value);
    appendU16(out, value >> 16);
}

void appendString(QByteArray &out, const QString &text) {
    out += text.toUtf8();
    out.append('\0');
}

} // namespace qv::swf
