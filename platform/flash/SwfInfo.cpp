#include "platform/flash/SwfInfo.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <zlib.h>

#include <array>
#include <memory>

namespace qv::flash {

namespace {

// The tags before the first frame are small; a movie that hides its background colour behind a megabyte of
// other tags keeps the default one.
constexpr qint64 kTagScanLimit = 1024 * 1024;

// The movie's bytes after its 8-byte header, plain or unpacked as they are asked for.
class Body {
public:
    Body(QIODevice &device, bool compressed) : m_device(device), m_compressed(compressed) {
        if (compressed) {
            m_zlib = std::make_unique<z_stream>();
            m_inflating = inflateInit(m_zlib.get()) == Z_OK;
            m_ok = m_inflating;
        }
    }
    ~Body() {
        // A read that failed half-way still holds zlib's state.
        if (m_inflating)
            inflateEnd(m_zlib.get());
    }
    Body(const Body &) = delete;
    Body &operator=(const Body &) = delete;

    qint64 position() const { return m_position; }
    // A packed movie's stream has said it ended.
    bool streamEnded() const { return m_streamEnded; }

    // False when the movie ends (or cannot be unpacked) before size bytes.
    bool read(char *out, qint64 size) {
        if (!m_ok)
            return false;
        if (!m_compressed) {
            const qint64 got = m_device.read(out, size);
            m_ok = got == size;
        } else {
            m_ok = inflateInto(out, size);
        }
        if (m_ok)
            m_position += size;
        return m_ok;
    }

    bool skip(qint64 size) {
        if (!m_compressed && !m_device.isSequential()) {
            const qint64 target = m_device.pos() + size;
            m_ok = m_ok && target <= m_device.size() && m_device.seek(target);
            if (m_ok)
                m_position += size;
            return m_ok;
        }
        std::array<char, 4096> scratch;
        while (size > 0 && m_ok) {
            const qint64 step = qMin<qint64>(size, scratch.size());
            read(scratch.data(), step);
            size -= step;
        }
        return m_ok;
    }

private:
    bool inflateInto(char *out, qint64 size) {
        z_stream &z = *m_zlib;
        z.next_out = reinterpret_cast<Bytef *>(out);
        z.avail_out = uInt(size);
        while (z.avail_out > 0) {
            if (z.avail_in == 0) {
                const qint64 got = m_device.read(m_input.data(), qint64(m_input.size()));
                if (got <= 0)
                    return false;
                z.next_in = reinterpret_cast<Bytef *>(m_input.data());
                z.avail_in = uInt(got);
            }
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                m_streamEnded = true;
                return z.avail_out == 0;
            }
            if (status != Z_OK)
                return false;
        }
        return true;
    }

    QIODevice &m_device;
    bool m_compressed;
    bool m_ok = true;
    bool m_inflating = false;
    bool m_streamEnded = false;
    qint64 m_position = 0;
    std::unique_ptr<z_stream> m_zlib;
    std::array<char, 4096> m_input{};
};

class BitReader {
public:
    explicit BitReader(Body &body) : m_body(body) {}
    bool ok() const { return m_ok; }
    quint32 bits(int count) {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_bit == 0 && !(m_ok = m_ok && m_body.read(&m_byte, 1)))
                return 0;
            const int bit = (static_cast<quint8>(m_byte) >> (7 - m_bit)) & 1;
            value = (value << 1) | quint32(bit);
            m_bit = (m_bit + 1) % 8;
        }
        return value;
    }
    qint32 signedBits(int count) {
        quint32 value = bits(count);
        if (count > 0 && count < 32 && (value & (1u << (count - 1))))
            value |= ~((1u << count) - 1);
        return static_cast<qint32>(value);
    }

private:
    Body &m_body;
    char m_byte = 0;
    int m_bit = 0;
    bool m_ok = true;
};

quint16 u16(const char *bytes) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(bytes));
}

// A tag's code and body length, from its short header or its long one; first is the header's first byte when
// the caller has read it already.
bool readTagHeader(Body &body, const char *first, quint16 &code, qint64 &size) {
    char tag[6];
    if (first)
        tag[0] = *first;
    else if (!body.read(tag, 1))
        return false;
    if (!body.read(tag + 1, 1))
        return false;
    code = u16(tag) >> 6;
    size = u16(tag) & 0x3f;
    if (size == 0x3f) {
        if (!body.read(tag + 2, 4))
            return false;
        size = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(tag + 2));
    }
    return true;
}

// Whether the movie's tags are whole, from its frame header on: each tag's header and body are there, up to
// an End tag or, when the bytes have a proper end of their own (a packed stream's), up to that end. A plain
// file gives no sign of where its movie was meant to end but its End tag.
bool tagsWhole(Body &body, bool endTagNeeded) {
    BitReader rect(body);
    const int nbits = int(rect.bits(5));
    for (int i = 0; i < 4; ++i)
        rect.bits(nbits);
    char rateAndCount[4];
    if (!rect.ok() || !body.read(rateAndCount, 4))
        return false;
    for (;;) {
        char first;
        if (!body.read(&first, 1))
            return !endTagNeeded && body.streamEnded();
        quint16 code = 0;
        qint64 size = 0;
        if (!readTagHeader(body, &first, code, size))
            return false;
        if (!body.skip(size))
            return false;
        if (code == 0)
            return true;
    }
}

} // namespace

SwfInfo readSwfInfo(QIODevice &device) {
    SwfInfo info;
    char header[8];
    if (device.read(header, 8) != 8)
        return info;
    const QByteArray signature(header, 3);
    info.version = static_cast<quint8>(header[3]);
    const quint32 length = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(header + 4));
    info.length = length;
    if (signature == "ZWS") {
        info.valid = true;
        info.compressedLzma = true;
        return info;
    }
    if (signature != "FWS" && signature != "CWS")
        return info;
    const bool compressed = signature == "CWS";
    // The engine, like Flash Player 9 and later, plays no movie of version 0.
    if (length < 8 || info.version == 0)
        return info;
    Body body(device, compressed);
    const qint64 bodyLength = qint64(length) - 8;
    BitReader rect(body);
    const int nbits = int(rect.bits(5));
    const qint32 xmin = rect.signedBits(nbits), xmax = rect.signedBits(nbits);
    const qint32 ymin = rect.signedBits(nbits), ymax = rect.signedBits(nbits);
    char rateAndCount[4];
    if (!rect.ok() || !body.read(rateAndCount, 4) || body.position() > bodyLength)
        return info;
    info.width = (xmax - xmin) / 20;
    info.height = (ymax - ymin) / 20;
    info.frameRate = static_cast<quint8>(rateAndCount[1]) + static_cast<quint8>(rateAndCount[0]) / 256.0;

    // The first tags: FileAttributes says which ActionScript runs, SetBackgroundColor the stage colour.
    for (int tags = 0; tags < 16 && body.position() + 2 <= bodyLength; ++tags) {
        quint16 code = 0;
        qint64 size = 0;
        if (!readTagHeader(body, nullptr, code, size))
            return info;
        if (body.position() + size > bodyLength)
            return info;
        if (code == 0 || code == 1)
            break;
        qint64 rest = size;
        if ((code == 69 && size >= 1) || (code == 9 && size >= 3)) {
            char fields[3];
            const qint64 wanted = code == 69 ? 1 : 3;
            if (!body.read(fields, wanted))
                return info;
            rest -= wanted;
            if (code == 69)
                info.actionScript3 = (static_cast<quint8>(fields[0]) & 0x08) != 0;
            else
                info.background = (quint32(quint8(fields[0])) << 16) | (quint32(quint8(fields[1])) << 8) |
                                  quint32(quint8(fields[2]));
        }
        if (body.position() + rest > kTagScanLimit)
            break;
        if (!body.skip(rest))
            return info;
    }
    info.valid = info.width > 0 && info.height > 0;
    return info;
}

bool swfFileComplete(const QString &path) {
    QFile file(path);
    char header[12];
    if (!file.open(QIODevice::ReadOnly) || file.read(header, 8) != 8)
        return false;
    const QByteArray signature(header, 3);
    const quint32 length = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(header + 4));
    if (signature == "ZWS") {
        // Packed length, then 5 bytes of LZMA properties, then the packed data.
        if (file.read(header + 8, 4) != 4)
            return false;
        const quint32 packed = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(header + 8));
        return file.size() >= 17 + qint64(packed);
    }
    const bool compressed = signature == "CWS";
    if ((!compressed && signature != "FWS") || length < 8)
        return false;
    // The engine reads a movie up to its declared length and plays a shorter one as far as it goes: a
    // movie that reaches that length is whole, and one that stops short is whole when its tags are.
    if (!compressed && file.size() >= qint64(length))
        return true;
    if (compressed) {
        Body body(file, true);
        std::array<char, 64 * 1024> scratch;
        qint64 left = qint64(length) - 8;
        while (left > 0) {
            const qint64 step = qMin<qint64>(left, qint64(scratch.size()));
            if (!body.read(scratch.data(), step))
                break;
            left -= step;
        }
        if (left == 0)
            return true;
        if (!file.seek(8))
            return false;
    }
    Body body(file, compressed);
    return tagsWhole(body, !compressed);
}

SwfInfo readSwfInfo(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return readSwfInfo(buffer);
}

SwfInfo readSwfInfoFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readSwfInfo(file);
}

} // namespace qv::flash
