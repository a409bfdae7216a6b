/*
 * Builds SWF byte arrays for the flash tests with the project's swf writer, and patches or repacks
 * such bytes. questionMovie is the base movie, and paddedMovie rebuilds it uncompressed and
 * repacks it around a padding tag. actionScript3Movie sets a flag byte at a computed offset after
 * the header, while packedMovie and overstatedMovie transform any movie's bytes. Every failure
 * throws std::runtime_error.
 */
#include "tests/flash/TestMovies.h"

#include "swf/Actions.h"
#include "swf/MovieKit.h"
#include "swf/SwfWriter.h"

#include <QFile>
#include <QtEndian>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace flashtest {

using namespace qv::swf;

QByteArray questionMovie(const MovieOptions &options) {
    Movie movie(options.width, options.height, 30);
    movie.setBackground(rgb(0x204060));
    MovieKit kit(movie);

    // The button's single shape covers the whole stage, so a click anywhere sends "completed".
    Shape area;
    area.rect(0, 0, options.width, options.height, Fill::solid(rgb(0xffcc00)));
    const quint16 shape = kit.defineShape(area);
    Actions click;
    click.fscommand(QStringLiteral("completed"), QStringLiteral("done"));
    ButtonAction release;
    release.actions = click.assemble();
    ButtonRecord record;
    record.characterId = shape;
    kit.place(kit.defineButton({record}, {release}));

    Actions frame;
    if (options.offersOperationType) {
        Actions body;
        // The function sends the fscommand "op" with its argument and returns the string "got "
        // joined with the argument.
        body.fscommand(QStringLiteral("op"), Actions::var(QStringLiteral("kind")));
        body.push(QStringLiteral("got ")).get(QStringLiteral("kind")).op(Op::Add2).op(Op::Return);
        frame.function(QStringLiteral("operationType"), {QStringLiteral("kind")}, body);
        // This registers the function with ExternalInterface under the name OperationType with a
        // null instance, and the pop discards the call's result from the stack.
        frame
            .callMethod(QStringLiteral("flash.external.ExternalInterface"), QStringLiteral("addCallback"),
                        {Actions::lit(QStringLiteral("OperationType")), Actions::lit(Value::null()),
                         Actions::var(QStringLiteral("operationType"))})
            .op(Op::Pop);
    }
    frame.set(QStringLiteral("onLineVersion"), Actions::lit(QStringLiteral("2.5")));
    frame.fscommand(QStringLiteral("ready"), QString::number(options.width));
    // Load i goes to level i + 2, so the first address loads into _level2 and the second into
    // _level3.
    for (int i = 0; i < options.loads.size(); ++i)
        frame.getUrl(options.loads.at(i), QStringLiteral("_level%1").arg(i + 2));
    // Stop holds the movie on its only frame once the script has run.
    frame.op(Op::Stop);
    movie.doAction(frame.assemble());
    movie.showFrame();
    return movie.bytes(options.compressed);
}

QByteArray movieThatMovesNowAndThen() {
    Movie movie(400, 300, 30);
    movie.setBackground(rgb(0x204060));
    MovieKit kit(movie);
    Shape square;
    square.rect(0, 0, 60, 60, Fill::solid(rgb(0xffcc00)));
    Timeline box;
    box.place({1, kit.defineShape(square), std::nullopt, QString(), std::nullopt});
    box.showFrame();
    // The sprite is placed as "box" at 20,20, the name and position the script's setMember calls
    // use.
    kit.place(kit.defineSprite(box), QStringLiteral("box"), 20, 20);

    constexpr quint8 getTime = 0x34;
    Actions later;
    // Within each 10000 ms cycle of time since start, the test against 5000 picks _x 300 or _x 20.
    // For example, 12300 ms gives 2300 in its cycle, the same side as 300 ms.
    later.ifElse(
        [](Actions &x) {
            x.op(getTime).get(QStringLiteral("start")).op(Op::Subtract).push(10000).op(Op::Modulo);
            x.push(5000).op(Op::Greater);
        },
        [](Actions &x) { x.setMember(QStringLiteral("box"), QStringLiteral("_x"), Actions::lit(300)); },
        [](Actions &x) { x.setMember(QStringLiteral("box"), QStringLiteral("_x"), Actions::lit(20)); });
    Actions frame;
    frame.set(QStringLiteral("start"), [](Actions &x) { x.op(getTime); });
    frame.function(QStringLiteral("later"), {}, later);
    // As onEnterFrame, the function runs every frame even though the main timeline is stopped.
    frame.setMember(QStringLiteral("box"), QStringLiteral("onEnterFrame"),
                    Actions::var(QStringLiteral("later")));
    frame.op(Op::Stop);
    movie.doAction(frame.assemble());
    movie.showFrame();
    return movie.bytes(true);
}

QByteArray actionScript3Movie() {
    Movie movie(400, 300, 30);
    movie.setBackground(rgb(0x406020));
    movie.showFrame();
    QByteArray bytes = movie.bytes(false);
    // The first tag, after the header, stage and frame fields, is FileAttributes (short form, four bytes of
    // flags): set its ActionScript 3 flag.
    const qsizetype attributes = 8 + encodeRect(Rect{0, twips(400), 0, twips(300)}).size() + 4;
    // The check makes the patch fail loudly rather than write into the wrong byte if the writer
    // ever puts another tag first.
    if (bytes.mid(attributes, 2) != QByteArray("\x44\x11", 2))
        throw std::runtime_error("the movie does not start with its file attributes");
    bytes[attributes + 2] = char(0x08);
    return bytes;
}

QByteArray paddedMovie(const MovieOptions &options, quint32 padding) {
    // The base movie is built uncompressed so its tags can be cut and repacked here.
    MovieOptions plainOptions = options;
    plainOptions.compressed = false;
    const QByteArray plain = questionMovie(plainOptions);
    const qsizetype colour = plain.indexOf(QByteArray("\x43\x02", 2)); // SetBackgroundColor
    if (colour < 0)
        throw std::runtime_error("the movie has no background colour");
    // head runs from the end of the 8-byte header through the whole SetBackgroundColor tag, which
    // is its 2-byte tag header plus 3 colour bytes. tail is everything after that tag.
    const QByteArray head = plain.mid(8, colour + 5 - 8), tail = plain.mid(colour + 5);
    // DefineBinaryData, long form.
    QByteArray padTag(6, '\0');
    // A tag header is the tag code shifted left six bits over a 6-bit length field, and an
    // all-ones length field means a 32-bit length follows.
    qToLittleEndian<quint16>(quint16((87 << 6) | 0x3f), padTag.data());
    qToLittleEndian<quint32>(padding, padTag.data() + 2);

    QByteArray out("CWS", 3);
    // The version byte is kept from the plain movie, and "CWS" marks the rest as zlib-packed.
    out += plain.at(3);
    out += QByteArray(4, '\0');
    // The declared length is the unpacked size: 8 header bytes, head, the 6-byte tag header, the
    // padding and tail. For 400 MiB of padding this is just over 419 million.
    qToLittleEndian<quint32>(quint32(8 + head.size() + padTag.size()) + padding + quint32(tail.size()),
                             out.data() + 4);
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        throw std::runtime_error("zlib failed");
    std::vector<char> chunk(1 << 16);
    // The loop runs deflate again while it fills the whole 64 KiB chunk, since a full buffer may
    // leave output still pending. A partly filled chunk means the input has been taken, or with
    // Z_FINISH that the stream has ended.
    const auto feed = [&](const char *data, quint32 size, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = size;
        do {
            z.next_out = reinterpret_cast<Bytef *>(chunk.data());
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(chunk.data(), qsizetype(chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    feed(head.constData(), quint32(head.size()), Z_NO_FLUSH);
    feed(padTag.constData(), quint32(padTag.size()), Z_NO_FLUSH);
    const std::vector<char> zeros(1 << 20, '\0');
    // Zeros are fed 1 MiB at a time from one buffer, so only a few hundred KB of compressed output
    // are ever held, never the unpacked movie.
    for (quint32 left = padding; left > 0;) {
        const quint32 step = qMin<quint32>(left, quint32(zeros.size()));
        feed(zeros.data(), step, Z_NO_FLUSH);
        left -= step;
    }
    // Only the tail is fed with Z_FINISH, which writes the end of the stream and its checksum.
    feed(tail.constData(), quint32(tail.size()), Z_FINISH);
    deflateEnd(&z);
    return out;
}

QByteArray packedMovie(const QByteArray &plain) {
    // Only the bytes after the 8-byte header are packed. compressBound sizes the buffer for the
    // worst case, and compress2 writes the real size back into size.
    uLongf size = compressBound(uLong(plain.size() - 8));
    QByteArray out(qsizetype(8 + size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 8), &size,
                  reinterpret_cast<const Bytef *>(plain.constData() + 8), uLong(plain.size() - 8), 9) != Z_OK)
        throw std::runtime_error("zlib failed");
    out.resize(qsizetype(8 + size));
    // The original header is copied over the front, so the declared length stays the unpacked one,
    // and only its first byte is turned to 'C'.
    out.replace(0, 8, plain.left(8));
    out[0] = 'C';
    return out;
}

QByteArray overstatedMovie(QByteArray movie, quint32 extra) {
    // The declared length is the little-endian 32-bit field at bytes 4 to 7. The sum wraps in
    // unsigned arithmetic if extra is too large.
    const quint32 length = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(movie.constData() + 4));
    qToLittleEndian<quint32>(length + extra, movie.data() + 4);
    return movie;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // A short write fails just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace flashtest
