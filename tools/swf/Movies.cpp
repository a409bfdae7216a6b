/*
 * Writes SWF movie files. emptyMovie builds an uncompressed one-frame movie in memory with a stage
 * of the given size, and save writes the bytes through QSaveFile, so a failed write leaves any
 * earlier file at the path as it was. The three public writers differ only in the stage size they
 * pass: 1000x700 for the main movie, the spec's width and height for a question movie, and the
 * given size for a probe movie.
 */
#include "tools/swf/Movies.h"

#include "platform/Error.h"

#include <QSaveFile>
#include <QtEndian>

namespace qv::swf {

namespace {

// Placeholder until the writer lands: a one-frame movie with nothing on stage.
QByteArray emptyMovie(int width, int height)
{
    QByteArray body;
    // Stage sizes are in twips, 20 per pixel, so 800x600 becomes 16000x12000.
    const quint32 w = quint32(width * 20), h = quint32(height * 20);
    const int nbits = 16;
    quint64 bits = 0;
    int used = 0;
    QByteArray rect;
    // Packs values into rect most significant bit first, emitting a byte each time eight bits have
    // gathered.
    auto put = [&](quint32 value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            bits = (bits << 1) | ((value >> i) & 1u);
            if (++used == 8) {
                rect.append(char(bits & 0xff));
                bits = 0;
                used = 0;
            }
        }
    };
    // The rectangle is a 5-bit field width followed by four 16-bit fields, 69 bits in all, padded
    // with zeros to 72 bits, which is nine bytes.
    put(nbits, 5);
    put(0, nbits);
    put(w, nbits);
    put(0, nbits);
    put(h, nbits);
    if (used > 0)
        put(0, 8 - used);
    body += rect;
    body += QByteArray("\x00\x18\x01\x00", 4);                 // 24 fps, 1 frame
    body += QByteArray("\x44\x11\x00\x00\x00\x00", 6);         // FileAttributes
    body += QByteArray("\x43\x02\xff\xff\xff", 5);             // SetBackgroundColor white
    body += QByteArray("\x40\x00\x00\x00", 4);                 // ShowFrame, End
    // The header is a three-byte signature, a version byte and a little-endian 32-bit file length
    // that includes these 8 header bytes.
    QByteArray file("FWS\x0a", 4);
    quint32 len = qToLittleEndian(quint32(8 + body.size()));
    file.append(reinterpret_cast<const char *>(&len), 4);
    return file + body;
}

void save(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Cannot write the movie %1: %2").arg(path, f.errorString()));
}

} // namespace

void writeMainMovie(const QString &path, int, int) { save(path, emptyMovie(1000, 700)); }

void writeQuestionMovie(const QString &path, const QuestionMovieSpec &spec)
{
    save(path, emptyMovie(spec.width, spec.height));
}

void writeProbeMovie(const QString &path, int width, int height) { save(path, emptyMovie(width, height)); }

} // namespace qv::swf
