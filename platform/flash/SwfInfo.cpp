#include "platform/flash/SwfInfo.h"

#include <QFile>
#include <QtEndian>

namespace qv::flash {

namespace {

class BitReader {
public:
    BitReader(const QByteArray &data, qsizetype offset) : m_data(data), m_pos(offset) {}
    bool ok() const { return m_pos <= m_data.size(); }
    quint32 bits(int count) {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_pos >= m_data.size()) {
                m_pos = m_data.size() + 1;
                return 0;
            }
            const int bit = (static_cast<quint8>(m_data.at(m_pos)) >> (7 - m_bit)) & 1;
            value = (value << 1) | quint32(bit);
            if (++m_bit == 8) {
                m_bit = 0;
                ++m_pos;
            }
        }
        return value;
    }
    qint32 signedBits(int count) {
        quint32 value = bits(count);
        if (count > 0 && count < 32 && (value & (1u << (count - 1))))
            value |= ~((1u << count) - 1);
        return static_cast<qint32>(value);
    }
    qsizetype alignedPos() const { return m_bit ? m_pos + 1 : m_pos; }

private:
    const QByteArray &m_data;
    qsizetype m_pos;
    int m_bit = 0;
};

quint16 u16(const QByteArray &data, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(data.constData() + at));
}

} // namespace

SwfInfo readSwfInfo(const QByteArray &bytes) {
    SwfInfo info;
    if (bytes.size() < 8)
        return info;
    const QByteArray signature = bytes.left(3);
    info.version = static_cast<quint8>(bytes.at(3));
    const quint32 length = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData() + 4));
    QByteArray body;
    if (signature == "FWS") {
        body = bytes.mid(8);
    } else if (signature == "CWS") {
        if (length < 8 || length > 512u * 1024 * 1024)
            return info;
        QByteArray packed(4, '\0');
        qToBigEndian<quint32>(length - 8, reinterpret_cast<uchar *>(packed.data()));
        packed += bytes.mid(8);
        body = qUncompress(packed);
        if (body.isEmpty())
            return info;
    } else if (signature == "ZWS") {
        info.valid = true;
        info.compressedLzma = true;
        return info;
    } else {
        return info;
    }
    if (quint32(body.size()) + 8 < length)
        return info; // truncated

    BitReader rect(body, 0);
    const int nbits = int(rect.bits(5));
    const qint32 xmin = rect.signedBits(nbits), xmax = rect.signedBits(nbits);
    const qint32 ymin = rect.signedBits(nbits), ymax = rect.signedBits(nbits);
    qsizetype pos = rect.alignedPos();
    if (!rect.ok() || pos + 4 > body.size())
        return info;
    info.width = (xmax - xmin) / 20;
    info.height = (ymax - ymin) / 20;
    info.frameRate = static_cast<quint8>(body.at(pos + 1)) + static_cast<quint8>(body.at(pos)) / 256.0;
    pos += 4;

    // The first tags: FileAttributes says which ActionScript runs, SetBackgroundColor the stage colour.
    for (int tags = 0; tags < 16 && pos + 2 <= body.size(); ++tags) {
        const quint16 header = u16(body, pos);
        pos += 2;
        const int code = header >> 6;
        qsizetype size = header & 0x3f;
        if (size == 0x3f) {
            if (pos + 4 > body.size())
                return info;
            size = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(body.constData() + pos));
            pos += 4;
        }
        if (size < 0 || pos + size > body.size())
            return info;
        if (code == 69 && size >= 1)
            info.actionScript3 = (static_cast<quint8>(body.at(pos)) & 0x08) != 0;
        if (code == 9 && size >= 3)
            info.background = (quint32(quint8(body.at(pos))) << 16) |
                              (quint32(quint8(body.at(pos + 1))) << 8) | quint32(quint8(body.at(pos + 2)));
        if (code == 0 || code == 1)
            break;
        pos += size;
    }
    info.valid = info.width > 0 && info.height > 0;
    return info;
}

SwfInfo readSwfInfoFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readSwfInfo(file.readAll());
}

} // namespace qv::flash
