/*
 * Converts text between Qt strings and code page 936 bytes through iconv, and never fails on bad
 * input: convert puts in a replacement for each unit it cannot handle and carries on.
 */
#include "platform/os/Gbk.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace qv::os {

namespace {
// Returns an empty array when iconv lacks the conversion. Output is drained through a 4096-byte
// buffer. E2BIG only means the buffer is full, so the loop runs again from the same input
// position.
QByteArray convert(const char *to, const char *from, const QByteArray &input, const QByteArray &replacement,
                   int unitSize) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.reserve(input.size() * 2 + 4);
    char buffer[4096];
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    while (inLeft > 0) {
        char *o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<qsizetype>(o - buffer));
        // Any other error appends the replacement and skips unitSize input bytes, or only what is
        // left if that is fewer.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // Unconvertible or broken input: replace one unit and go on.
            out.append(replacement);
            const size_t skip = std::min(inLeft, static_cast<size_t>(unitSize));
            in += skip;
            inLeft -= skip;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return out;
}
} // namespace

QByteArray toGbk(const QString &text) {
    // UTF-32 input keeps the skip of an unconvertible character to one whole character.
    const QList<uint> ucs4 = text.toUcs4();
    const QByteArray input(reinterpret_cast<const char *>(ucs4.constData()),
                           static_cast<qsizetype>(ucs4.size() * sizeof(uint)));
    return convert("CP936", "UTF-32LE", input, QByteArrayLiteral("?"), 4);
}

QString fromGbk(const QByteArray &bytes) {
    // Each undecodable byte is skipped on its own and marked with the replacement bytes before the
    // UTF-8 decoding.
    return QString::fromUtf8(convert("UTF-8", "CP936", bytes, QByteArrayLiteral("\xEF\xBF\xBD"), 1));
}

} // namespace qv::os
