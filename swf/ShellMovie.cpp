/*
 * Builds a one-frame SWF whose only content is an ActionScript block. The block defines qvLoad,
 * qvUnload, qvGet, qvPlay, qvStop and qvStage, which act on _level1 or the Stage, and registers
 * every one of them with ExternalInterface.addCallback. It then sends the fscommand quorvane:shell
 * and stops. Each function body is assembled into its own Actions object and only then wrapped by
 * code.function, so a body must be complete before it is wrapped. writeShellMovie saves the
 * uncompressed bytes through QSaveFile.
 */
#include "swf/ShellMovie.h"

#include "platform/Error.h"
#include "swf/Actions.h"
#include "swf/SwfWriter.h"

#include <QSaveFile>

namespace qv::swf {

QByteArray shellMovie(int width, int height, double frameRate, quint32 background) {
    using A = Actions;
    const QString level = QStringLiteral("_level1");
    Actions code;

    // qvLoad(url, token): load into level 1; the loader reports once the movie's first frame has run.
    Actions onInit;
    onInit.fscommand(QStringLiteral("quorvane:ready"), A::var(QStringLiteral("this.token")));
    Actions onError;
    onError.fscommand(QStringLiteral("quorvane:failed"), A::var(QStringLiteral("this.token")));
    Actions load;
    // The stack holds the name, the argument count and the class: NewObject uses the class and the
    // count to build a MovieClipLoader with no arguments, and DefineLocal binds it to the local
    // loader.
    load.push({Value("loader"), Value(0), Value("MovieClipLoader")}).op(Op::NewObject).op(Op::DefineLocal);
    // The handlers run as the loader's methods, so storing the token here lets them read it back
    // as this.token.
    load.setMember(QStringLiteral("loader"), QStringLiteral("token"), A::var(QStringLiteral("token")));
    load.setMember(QStringLiteral("loader"), QStringLiteral("onLoadInit"),
                   [&](Actions &a) { a.function({}, {}, onInit); });
    load.setMember(QStringLiteral("loader"), QStringLiteral("onLoadError"),
                   [&](Actions &a) { a.function({}, {}, onError); });
    // Loads url into level 1; the call's result is popped to keep the stack balanced.
    load.callMethod(QStringLiteral("loader"), QStringLiteral("loadClip"),
                    {A::var(QStringLiteral("url")), A::lit(Value(1))})
        .op(Op::Pop);
    code.function(QStringLiteral("qvLoad"), {QStringLiteral("url"), QStringLiteral("token")}, load);

    // qvUnload(): an empty address unloads the level.
    Actions unload;
    // The address is pushed before the target, so GetURL2 receives an empty address aimed at
    // _level1.
    unload.push({Value(""), Value(level)}).getUrl2(0);
    code.function(QStringLiteral("qvUnload"), {}, unload);

    // qvGet(name): the level's variable as text, null when it has none.
    Actions get;
    // StoreRegister leaves the value on the stack, hence the Pop; register 1 keeps it for the test
    // and the conversion below.
    get.get(level).get(QStringLiteral("name")).op(Op::GetMember).storeRegister(1).op(Op::Pop);
    get.ifElse(
        [](Actions &a) {
            // A variable the level lacks reads as undefined, and that case returns null rather
            // than the text "undefined".
            a.push(Value::reg(1)).op(Op::TypeOf).push(Value("undefined")).op(Op::StrictEquals);
        },
        [](Actions &a) { a.push(Value::null()).op(Op::Return); });
    // Calls String with one argument, register 1, so numbers and booleans also come back as text.
    get.push({Value::reg(1), Value(1), Value("String")}).op(Op::CallFunction).op(Op::Return);
    code.function(QStringLiteral("qvGet"), {QStringLiteral("name")}, get);

    Actions play;
    play.callMethod(level, QStringLiteral("play")).op(Op::Pop);
    code.function(QStringLiteral("qvPlay"), {}, play);
    Actions stop;
    stop.callMethod(level, QStringLiteral("stop")).op(Op::Pop);
    code.function(QStringLiteral("qvStop"), {}, stop);

    Actions stage;
    stage.setMember(QStringLiteral("Stage"), QStringLiteral("scaleMode"), A::var(QStringLiteral("scale")));
    stage.setMember(QStringLiteral("Stage"), QStringLiteral("align"), A::var(QStringLiteral("align")));
    stage.setMember(QStringLiteral("_root"), QStringLiteral("_quality"), A::var(QStringLiteral("quality")));
    code.function(QStringLiteral("qvStage"),
                  {QStringLiteral("scale"), QStringLiteral("align"), QStringLiteral("quality")}, stage);

    // Each name is registered under itself, with null as the instance and the function variable of
    // the same name as the handler.
    for (const char *name : {"qvLoad", "qvUnload", "qvGet", "qvPlay", "qvStop", "qvStage"}) {
        const QString function = QString::fromLatin1(name);
        code.callMethod(QStringLiteral("flash.external.ExternalInterface"), QStringLiteral("addCallback"),
                        {A::lit(Value(function)), A::lit(Value::null()), A::var(function)})
            .op(Op::Pop);
    }
    // Sent only after every callback is registered, so the host can call them as soon as it sees
    // quorvane:shell.
    code.fscommand(QStringLiteral("quorvane:shell"), QString());
    // Stops on the single frame so these actions run only once.
    code.op(Op::Stop);

    Movie movie(width, height, frameRate);
    movie.setBackground(rgb(background));
    movie.doAction(code.assemble());
    movie.showFrame();
    return movie.bytes(false);
}

void writeShellMovie(const QString &path, int width, int height) {
    const QByteArray bytes = shellMovie(width, height);
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed open or a short write leaves any
    // existing file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the movie %1: %2").arg(path, file.errorString()));
}

} // namespace qv::swf
