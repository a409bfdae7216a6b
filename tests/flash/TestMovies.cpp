#include "tests/flash/TestMovies.h"

#include "swf/Actions.h"
#include "swf/MovieKit.h"
#include "swf/SwfWriter.h"

#include <QFile>
#include <stdexcept>

namespace flashtest {

using namespace qv::swf;

QByteArray questionMovie(const MovieOptions &options) {
    Movie movie(options.width, options.height, 30);
    movie.setBackground(rgb(0x204060));
    MovieKit kit(movie);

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
        body.fscommand(QStringLiteral("op"), Actions::var(QStringLiteral("kind")));
        body.push(QStringLiteral("got ")).get(QStringLiteral("kind")).op(Op::Add2).op(Op::Return);
        frame.function(QStringLiteral("operationType"), {QStringLiteral("kind")}, body);
        frame
            .callMethod(QStringLiteral("flash.external.ExternalInterface"), QStringLiteral("addCallback"),
                        {Actions::lit(QStringLiteral("OperationType")), Actions::lit(Value::null()),
                         Actions::var(QStringLiteral("operationType"))})
            .op(Op::Pop);
    }
    frame.set(QStringLiteral("onLineVersion"), Actions::lit(QStringLiteral("2.5")));
    frame.fscommand(QStringLiteral("ready"), QString::number(options.width));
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
    kit.place(kit.defineSprite(box), QStringLiteral("box"), 20, 20);

    constexpr quint8 getTime = 0x34;
    Actions later;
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
    frame.setMember(QStringLiteral("box"), QStringLiteral("onEnterFrame"),
                    Actions::var(QStringLiteral("later")));
    frame.op(Op::Stop);
    movie.doAction(frame.assemble());
    movie.showFrame();
    return movie.bytes(true);
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace flashtest
