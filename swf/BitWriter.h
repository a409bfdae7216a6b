#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace qv::swf {

// Writes SWF bit fields most significant bit first; byte-aligned values go through the plain append helpers.
class BitWriter {
public:
    void writeUB(quint32 value, int bits);
    void writeSB(qint32 value, int bits);
    // 16.16 fixed point, as MATRIX scale and rotate fields hold them.
    void writeFB(double value, int bits);
    void align();
    // Aligns, then appends bytes that the format embeds between bit fields.
    void appendBytes(const QByteArray &bytes);
    QByteArray take();

    // Smallest field width that holds the value; signed widths include the sign bit.
    static int unsignedBits(quint32 value);
    static int signedBits(qint32 value);
    static qint32 toFixed16(double value);

private:
    QByteArray m_bytes;
    quint32 m_acc = 0;
    int m_used = 0;
};

void appendU8(QByteArray &out, quint32 value);
void appendU16(QByteArray &out, quint32 value);
void appendS16(QByteArray &out, qint32 value);
void appendU32(QByteArray &out, quint32 value);
void appendString(QByteArray &out, const QString &text); // UTF-8, NUL-terminated

} // namespace qv::swf
