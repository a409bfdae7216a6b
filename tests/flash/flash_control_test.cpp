// The control's own behaviour, on the scripted engine; the movie header reader.
#include "platform/Error.h"
#include "platform/flash/ExternalInterface.h"
#include "platform/flash/FlashErrors.h"
#include "platform/flash/ScriptedEngine.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/flash/SwfInfo.h"
#include "platform/os/ProgramFolder.h"
#include "tests/flash/TestMovies.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using qv::flash::ScriptedEngine;

QString request(const QString &name, const QString &argument) {
    // The argument is inserted without escaping, so callers pass text that is already escaped,
    // such as "a&lt;b".
    return QStringLiteral(
               "<invoke name=\"%1\" returntype=\"xml\"><arguments><string>%2</string></arguments></invoke>")
        .arg(name, argument);
}

TEST(InvokeRequest, ReadsTheFunctionAndItsOneArgument) {
    const auto answer =
        qv::flash::parseInvokeRequest(request(QStringLiteral("OperationType"), QStringLiteral("1")));
    EXPECT_EQ(answer.name, QStringLiteral("OperationType"));
    EXPECT_EQ(answer.argument, QStringLiteral("1"));
    const auto escaped =
        qv::flash::parseInvokeRequest(request(QStringLiteral("f"), QStringLiteral("a&lt;b 中")));
    // The argument comes back unescaped, and the Chinese character passes through unchanged.
    EXPECT_EQ(escaped.argument, QStringLiteral("a<b 中"));
    // An empty arguments element gives an empty argument rather than an error.
    EXPECT_EQ(
        qv::flash::parseInvokeRequest(QStringLiteral("<invoke name=\"f\"><arguments/></invoke>")).argument,
        QString());
}

TEST(InvokeRequest, RefusesEverythingElse) {
    // Each case must throw: empty text, no XML, another root element, no name, two arguments, a
    // non-string argument, an unclosed invoke, an internal entity declaration, an external DTD,
    // and an undeclared entity.
    const QString cases[] = {
        QString(),
        QStringLiteral("OperationType"),
        QStringLiteral("<call name=\"f\"/>"),
        QStringLiteral("<invoke returntype=\"xml\"><arguments><string>1</string></arguments></invoke>"),
        QStringLiteral(
            "<invoke name=\"f\"><arguments><string>1</string><string>2</string></arguments></invoke>"),
        QStringLiteral("<invoke name=\"f\"><arguments><number>1</number></arguments></invoke>"),
        QStringLiteral("<invoke name=\"f\"><arguments><string>1</string></arguments>"),
        QStringLiteral(
            "<!DOCTYPE invoke [<!ENTITY x \"1\">]><invoke name=\"f\"><arguments><string>&x;</string>"
            "</arguments></invoke>"),
        QStringLiteral("<!DOCTYPE invoke SYSTEM \"file:///etc/passwd\"><invoke name=\"f\"/>"),
        QStringLiteral("<invoke name=\"f\"><arguments><string>&x;</string></arguments></invoke>"),
    };
    for (const QString &text : cases)
        EXPECT_THROW(qv::flash::parseInvokeRequest(text), qv::Error) << text.toStdString();
}

TEST(SwfInfo, ReadsSizeRateColourAndScriptVersion) {
    for (const bool compressed : {true, false}) {
        // The fields are positional, so this is 640x480 with OperationType offered, once packed
        // and once plain. The background is questionMovie's colour.
        const auto info = qv::flash::readSwfInfo(flashtest::questionMovie({640, 480, true, compressed}));
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.width, 640);
        EXPECT_EQ(info.height, 480);
        EXPECT_DOUBLE_EQ(info.frameRate, 30);
        EXPECT_EQ(info.background, 0x204060u);
        EXPECT_FALSE(info.actionScript3);
    }
    QByteArray as3 = flashtest::questionMovie({400, 300, true, false});
    // The patch is made the same way as in actionScript3Movie, but found by searching the plain
    // bytes. It sets the flag byte two bytes after the tag header.
    const qsizetype attributes = as3.indexOf(QByteArray("\x44\x11", 2));
    ASSERT_GT(attributes, 0);
    as3[attributes + 2] = char(0x08);
    EXPECT_TRUE(qv::flash::readSwfInfo(as3).actionScript3);
}

TEST(SwfInfo, RefusesWhatIsNoMovie) {
    const QByteArray movie = flashtest::questionMovie({400, 300, true, false});
    QByteArray version0 = flashtest::questionMovie();
    version0[3] = '\0';
    // The cases are empty bytes, plain text, a plain movie cut to 40 bytes, a packed movie cut to
    // 30 bytes, a six-byte header that stops inside its length field, and a header whose version
    // byte is zero.
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("not a movie"), movie.left(40), flashtest::questionMovie().left(30),
          QByteArray("FWS\x0a\xff\xff", 6), version0})
        EXPECT_FALSE(qv::flash::readSwfInfo(bytes).valid);
}

// The largest the process has been since the mark, in KB.
long peakKbSinceMark(bool mark) {
    // Writing to clear_refs resets the peak that VmHWM reports. A line such as "VmHWM:    5120 kB"
    // has its first six characters dropped and is trimmed and split, which yields 5120. Any
    // failure returns -1.
    if (mark) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

TEST(SwfInfo, ReadsTheHeaderOfAHugePackedMovieWithoutUnpackingIt) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bomb.swf"));
    // There are 400 MiB of zeros, but the packed file stays under 2 MiB.
    constexpr quint32 padding = 400u * 1024 * 1024;
    flashtest::writeFile(path, flashtest::paddedMovie({640, 480, true, false}, padding));
    ASSERT_LT(QFile(path).size(), 2 * 1024 * 1024);

    // A failed mark makes the memory figure meaningless, so the test stops there.
    ASSERT_GT(peakKbSinceMark(true), 0);
    const long before = peakKbSinceMark(false);
    const auto info = qv::flash::readSwfInfoFile(path);
    const long grown = peakKbSinceMark(false) - before;
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_DOUBLE_EQ(info.frameRate, 30);
    EXPECT_EQ(info.background, 0x204060u);
    EXPECT_FALSE(info.actionScript3);
    EXPECT_GT(info.length, padding);
    EXPECT_LT(info.length, padding + 64 * 1024);
    // A growth under 4 MiB at the peak shows the reader did not unpack the 400 MiB stream to reach
    // the header.
    EXPECT_LT(grown, 4 * 1024) << "KB more at the peak";
}

// Only the first bytes are read: whether the rest is there is for swfFileComplete to say.
TEST(SwfInfo, ReadsAMovieShorterThanItsHeaderSays) {
    QTemporaryDir folder;
    const QByteArray movie = flashtest::questionMovie({400, 300, true, false});
    const QString over = folder.filePath(QStringLiteral("over.swf"));
    flashtest::writeFile(over, flashtest::overstatedMovie(movie, 16));
    const auto info = qv::flash::readSwfInfoFile(over);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.width, 400);
    // The length is the declared one, 16 bytes more than the file holds, and not the file's real
    // size.
    EXPECT_EQ(info.length, quint32(movie.size() + 16));
    EXPECT_FALSE(qv::flash::readSwfInfoFile(folder.filePath("none.swf")).valid);
}

// A movie is whole when it reaches the length its header declares, or, shorter, when its tags are whole up to
// its End tag (a packed one's also up to the proper end of its stream): the engine plays such a movie.
TEST(SwfInfo, AFileIsCompleteWhenItReachesItsDeclaredLengthOrItsTagsEndWhole) {
    QTemporaryDir folder;
    const QByteArray packed = flashtest::paddedMovie({}, 1024 * 1024);
    const QByteArray plain = flashtest::questionMovie({400, 300, true, false});
    // The cases are built from a packed movie with 1 MiB of padding and a plain movie, each also
    // with its header declaring 16 bytes more than it holds.
    const auto over = [](const QByteArray &movie) { return flashtest::overstatedMovie(movie, 16); };
    QByteArray lzma("ZWS\x0d\x00\x10\x00\x00\xf3\x00\x00\x00", 12);
    // An lzma header and 5 + 0xf3 filler bytes make a file the table marks complete, and one byte
    // less marks it incomplete.
    lzma += QByteArray(5 + 0xf3, '\x5a');
    // With these four bytes at the end, chopped(2) removes exactly the End tag and chopped(3) cuts
    // into the ShowFrame tag, as the row names require.
    ASSERT_TRUE(plain.endsWith(QByteArray("\x40\x00\x00\x00", 4))); // ShowFrame, End
    const struct {
        const char *name;
        QByteArray bytes;
        bool complete;
    } cases[] = {
        {"packed", packed, true},
        {"packed with bytes after its stream", packed + QByteArray(100, '\x01'), true},
        {"packed, its checksum cut", packed.chopped(4), true},
        {"packed, its last bytes cut", packed.chopped(12), false},
        {"packed, cut after its first tags", packed.left(packed.size() / 2), false},
        {"packed, its stream damaged", packed.left(40) + QByteArray(packed.size() - 40, '\x07'), false},
        {"packed, header 16 bytes over", over(packed), true},
        {"packed, header over, its checksum cut", over(packed).chopped(4), true},
        {"packed, header over, its last bytes cut", over(packed).chopped(12), false},
        {"packed, header over, its stream whole without its End tag",
         flashtest::packedMovie(over(plain.chopped(2))), true},
        {"packed, header over, its stream whole, its last tag cut",
         flashtest::packedMovie(over(plain.chopped(3))), false},
        {"plain", plain, true},
        {"plain, cut", plain.chopped(1), false},
        {"plain, its End tag cut", plain.chopped(2), false},
        {"plain, header 16 bytes over", over(plain), true},
        {"plain, header over, bytes after its End tag", over(plain) + QByteArray(8, '\x01'), true},
        {"plain, header over, its End tag cut", over(plain).chopped(2), false},
        {"plain, header over, its last tag cut", over(plain).chopped(3), false},
        {"lzma", lzma, true},
        {"lzma, cut", lzma.chopped(1), false},
        {"no movie", QByteArray("GIF89a, not a movie"), false},
    };
    for (const auto &c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        flashtest::writeFile(path, c.bytes);
        EXPECT_EQ(qv::flash::swfFileComplete(path), c.complete) << c.name;
    }
    EXPECT_FALSE(qv::flash::swfFileComplete(folder.filePath(QStringLiteral("none.swf"))));
}

class ScriptedControl : public ::testing::Test {
protected:
    // The fixture's temporary folder becomes the program folder, and data/sub/q1.swf is the only
    // movie file in it. Without the ScriptedEngine installed in main, of would return null.
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        qv::os::setProgramFolder(m_folder.path());
        QDir(m_folder.path()).mkpath(QStringLiteral("data/sub"));
        flashtest::writeFile(m_folder.filePath(QStringLiteral("data/sub/q1.swf")),
                             flashtest::questionMovie());
        m_flash = std::make_unique<TShockwaveFlash>();
        m_engine = ScriptedEngine::of(m_flash.get());
        ASSERT_NE(m_engine, nullptr);
    }
    void TearDown() override { qv::os::setProgramFolder(QString()); }

    QTemporaryDir m_folder;
    std::unique_ptr<TShockwaveFlash> m_flash;
    ScriptedEngine *m_engine = nullptr;
};

TEST_F(ScriptedControl, RecordsEveryMovieAndLoadsOnlyNamesOfFiles) {
    const QString movie = qv::os::programFolder() + QStringLiteral("data\\sub\\q1.swf");
    // The first name is absolute with backslashes and the fourth is relative to the program
    // folder, and only these two name an existing file. Movie() returns each name as it was given.
    const QStringList names{QStringLiteral("xxx.swf"), movie, QStringLiteral("xx.swf"),
                            QStringLiteral("data\\sub\\q1.swf"), QStringLiteral("xxxx.swf")};
    const bool loads[] = {false, true, false, true, false};
    for (int i = 0; i < names.size(); ++i) {
        m_flash->setMovie(names.at(i));
        EXPECT_EQ(m_flash->Movie(), names.at(i));
        EXPECT_EQ(m_engine->loaded(), loads[i]) << names.at(i).toStdString();
    }
    // The engine records every name it was given, including the ones it could not load.
    EXPECT_EQ(m_engine->movies(), names);
    // loadedFile is empty because the last name, xxxx.swf, names no file.
    EXPECT_EQ(m_engine->loadedFile(), QString());
}

TEST(ScriptedControlFolder, FindsMoviesInAProgramFolderWhosePathHoldsABackslash) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The folder name holds a real backslash, so both the absolute name, whose folder part
    // contains it, and the relative name must still find the file.
    const QString folder = root.filePath(QStringLiteral("quor\\vane"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/data/sub")));
    const QString file = folder + QStringLiteral("/data/sub/q1.swf");
    flashtest::writeFile(file, flashtest::questionMovie());
    qv::os::setProgramFolder(folder);
    TShockwaveFlash flash;
    ScriptedEngine *engine = ScriptedEngine::of(&flash);
    ASSERT_NE(engine, nullptr);
    for (const QString &name : {qv::os::programFolder() + QStringLiteral("data\\sub\\q1.swf"),
                                QStringLiteral("data\\sub\\q1.swf")}) {
        // Clearing the movie first makes each name a fresh load rather than a repeat of the one
        // before.
        flash.setMovie(QString());
        flash.setMovie(name);
        EXPECT_EQ(engine->loadedFile().toStdString(), file.toStdString()) << name.toStdString();
    }
    qv::os::setProgramFolder(QString());
}

TEST_F(ScriptedControl, CallFunctionReachesDeclaredFunctionsAndRaisesOtherwise) {
    QStringList heard;
    m_engine->offerFunction(QStringLiteral("OperationType"), [&](const QString &argument) {
        heard << argument;
        return QStringLiteral("ok");
    });
    const QString answer = request(QStringLiteral("OperationType"), QStringLiteral("1"));
    // This first call reaches no function but is still recorded as request 0, so the three
    // recorded requests are this one, OperationType and updateTrue.
    EXPECT_THROW(m_flash->CallFunction(answer), qv::Error); // no movie yet

    m_flash->setMovie(QStringLiteral("data\\sub\\q1.swf"));
    // The function's return value comes back wrapped as an XML string element.
    EXPECT_EQ(m_flash->CallFunction(answer), QStringLiteral("<string>ok</string>"));
    // A function the movie does not offer is reported (below), not raised.
    EXPECT_EQ(m_flash->CallFunction(request(QStringLiteral("updateTrue"), QStringLiteral("1"))), QString());
    EXPECT_THROW(m_flash->CallFunction(QStringLiteral("<invoke>")), qv::Error);
    // Only the call made with a movie loaded reached the function.
    EXPECT_EQ(heard, QStringList{QStringLiteral("1")});
    ASSERT_EQ(m_engine->requests().size(), 3); // the unparsable one never reaches the movie
    EXPECT_EQ(m_engine->requests().at(1).movie, QStringLiteral("data\\sub\\q1.swf"));
    EXPECT_EQ(m_engine->requests().at(2).name, QStringLiteral("updateTrue"));

    m_engine->setVariable(QStringLiteral("onLineVersion"), QStringLiteral("0"));
    EXPECT_EQ(m_flash->GetVariable(QStringLiteral("onLineVersion")), QStringLiteral("0"));
    // An unknown variable throws, and once the movie is replaced by a missing file, even the known
    // variable throws.
    EXPECT_THROW(m_flash->GetVariable(QStringLiteral("other")), qv::Error);
    m_flash->setMovie(QStringLiteral("xxxx.swf"));
    EXPECT_THROW(m_flash->GetVariable(QStringLiteral("onLineVersion")), qv::Error);
}

TEST_F(ScriptedControl, CommandsArriveFromTheEventLoopNeverInsideACall) {
    QSignalSpy spy(m_flash.get(), &TShockwaveFlash::FSCommand);
    m_flash->setMovie(QStringLiteral("data\\sub\\q1.swf"));
    m_engine->offerFunction(QStringLiteral("OperationType"), [&](const QString &) {
        // A command sent during a call is not delivered inside it, even by processEvents called
        // from within the call.
        m_engine->sendCommand(QStringLiteral("completed"), QStringLiteral("x"));
        QCoreApplication::processEvents();
        EXPECT_EQ(spy.count(), 0);
        return QString();
    });
    m_engine->sendCommand(QStringLiteral("ready"));
    EXPECT_EQ(spy.count(), 0);
    m_flash->CallFunction(request(QStringLiteral("OperationType"), QStringLiteral("3")));
    EXPECT_EQ(spy.count(), 0);
    // Both commands arrive later from the event loop, in the order they were sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 2; }, 1000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("ready"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("completed"));
    EXPECT_EQ(spy.at(1).at(1).toString(), QStringLiteral("x"));
}

TEST_F(ScriptedControl, AFailedLoadIsReportedOnceFromTheEventLoopAndLeavesTheControlEmpty) {
    QSignalSpy failed(m_flash.get(), &TShockwaveFlash::MovieFailed);
    m_engine->offerFunction(QStringLiteral("OperationType"), {});
    const QString answer = request(QStringLiteral("OperationType"), QStringLiteral("2"));
    m_flash->setMovie(QStringLiteral("data\\sub\\q1.swf"));
    // Of two failures, only the first is reported, and only from the event loop. Its arguments are
    // the resolved file path with forward slashes and the first reason.
    m_engine->failLoad(QStringLiteral("坏了"));
    m_engine->failLoad(QStringLiteral("again"));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(m_engine->loaded());
    // What the program then asks of the movie says nothing more.
    EXPECT_EQ(m_flash->CallFunction(answer), QString());
    EXPECT_TRUE(m_flash->movieFailed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 1000));
    EXPECT_EQ(failed.at(0).at(0).toString(), m_folder.filePath(QStringLiteral("data/sub/q1.swf")));
    EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("坏了"));
    // Reloaded after an unload in the same showing, as a demonstration does: it fails again, silently.
    m_flash->setMovie(QStringLiteral("xx.swf"));
    m_flash->setMovie(QStringLiteral("data\\sub\\q1.swf"));
    m_engine->failLoad();
    EXPECT_EQ(m_flash->CallFunction(answer), QString());
    QTest::qWait(50);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(m_engine->requests().size(), 0);

    // Shown anew, the movie is asked again.
    m_flash->beginShowing();
    m_flash->setMovie(QStringLiteral("data\\sub\\q1.swf"));
    EXPECT_NO_THROW(m_flash->CallFunction(answer));
    EXPECT_EQ(m_engine->requests().size(), 1);
    m_flash->setMovie(QStringLiteral("xxx.swf"));
    // With xxx.swf missing nothing is loaded, so failLoad has nothing to fail and CallFunction
    // throws as for no movie.
    m_engine->failLoad(); // an empty control has no load to fail
    QTest::qWait(50);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_THROW(m_flash->CallFunction(answer), qv::Error);
}

// A movie of the installation whose file is missing is reported by the program through the control, once
// per showing; another file in between, or a new showing, makes the next failure worth telling again.
TEST_F(ScriptedControl, AMissingMovieReportedThroughTheControlIsToldOnceAndAnsweredByNothing) {
    QSignalSpy failed(m_flash.get(), &TShockwaveFlash::MovieFailed);
    const QString missing = m_folder.filePath(QStringLiteral("data/gone.swf"));
    // In one showing, going through another missing name, xx.swf, does not make the failure worth
    // telling again, so two rounds give one signal.
    for (int i = 0; i < 2; ++i) {
        m_flash->setMovie(QStringLiteral("xx.swf"));
        m_flash->setMovie(missing);
        m_flash->failMovie(missing, QStringLiteral("没有"));
        m_flash->failMovie(missing, QStringLiteral("again"));
        EXPECT_EQ(m_flash->CallFunction(request(QStringLiteral("OperationType"), QStringLiteral("2"))),
                  QString());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 1000));
    EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("没有"));
    // Going through q1.swf, a file that loads, between two failures makes the second one reported.
    m_flash->setMovie(QStringLiteral("data\\sub\\q1.swf"));
    m_flash->setMovie(missing);
    m_flash->failMovie(missing, QStringLiteral("没有"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed.count() == 2; }, 1000));
    // Each new showing reports its failure once, which brings the count from 2 to 4.
    for (int i = 0; i < 2; ++i) {
        m_flash->beginShowing();
        m_flash->setMovie(QStringLiteral("xxx.swf"));
        m_flash->setMovie(missing);
        m_flash->failMovie(missing, QStringLiteral("没有"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed.count() == 4; }, 1000));
    // No call made while the movie had failed reached the engine.
    EXPECT_TRUE(m_engine->requests().isEmpty());
}

// A movie without the function called (its engine has waited for it): reported like one that cannot be
// played, with its file, once per showing; the further calls of that showing, the demonstration's reload
// included, do not reach the engine.
TEST_F(ScriptedControl, AMovieWithoutTheFunctionIsReportedOncePerShowingAndAskedNoMore) {
    QSignalSpy failed(m_flash.get(), &TShockwaveFlash::MovieFailed);
    const QString name = QStringLiteral("data\\sub\\q1.swf");
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        // This fixture offers no OperationType, so the first call fails for lack of the function.
        // That call is the only request of the showing: the second call and the one after the
        // reload are answered empty without reaching the engine.
        m_engine->clearRecords();
        m_flash->beginShowing();
        m_flash->setMovie(QStringLiteral("xxx.swf"));
        m_flash->setMovie(name);
        for (const char *argument : {"3", "1"})
            EXPECT_EQ(
                m_flash->CallFunction(request(QStringLiteral("OperationType"), QLatin1String(argument))),
                QString());
        m_flash->setMovie(QStringLiteral("xx.swf"));
        m_flash->setMovie(name);
        EXPECT_EQ(m_flash->CallFunction(request(QStringLiteral("OperationType"), QStringLiteral("2"))),
                  QString());
        EXPECT_EQ(m_engine->requests().size(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == showing; }, 1000));
        QTest::qWait(50);
        EXPECT_EQ(failed.count(), showing);
        // The report carries the resolved file and the no-function reason for OperationType.
        EXPECT_EQ(failed.last().at(0).toString(), m_folder.filePath(QStringLiteral("data/sub/q1.swf")));
        EXPECT_EQ(failed.last().at(1).toString(),
                  qv::flash::noFunctionReason(QStringLiteral("OperationType")));
    }

    // The engine's answer about a movie that was replaced while the call waited is about no movie shown now.
    m_engine->offerFunction(QStringLiteral("OperationType"), [&](const QString &) -> QString {
        // The function replaces the movie before throwing, so the failure is about a movie no
        // longer shown. It leaves movieFailed false, and no third signal follows.
        m_flash->setMovie(QStringLiteral("xxxx.swf"));
        throw qv::flash::NoFunctionError(qv::flash::noFunctionMessage(QStringLiteral("OperationType")));
    });
    m_flash->beginShowing();
    m_flash->setMovie(name);
    EXPECT_EQ(m_flash->CallFunction(request(QStringLiteral("OperationType"), QStringLiteral("3"))),
              QString());
    EXPECT_FALSE(m_flash->movieFailed());
    QTest::qWait(50);
    EXPECT_EQ(failed.count(), 2);
}

TEST_F(ScriptedControl, EnabledScaleAlignmentAndPlayReachTheEngine) {
    m_flash->setEnabled(false);
    EXPECT_FALSE(m_engine->inputEnabled());
    m_flash->setEnabled(true);
    EXPECT_TRUE(m_engine->inputEnabled());

    m_flash->setScale(QStringLiteral("ExactFit"));
    EXPECT_EQ(m_flash->ScaleMode(), 2);
    m_flash->setScaleMode(3);
    EXPECT_EQ(m_engine->presentation().scale, qv::flash::ScaleMode::NoScale);
    m_flash->setScaleMode(7);
    // Scale mode 7 is refused and the mode stays 3. "ExactFit" reads back as 2.
    EXPECT_EQ(m_flash->ScaleMode(), 3);
    const std::pair<const char *, const char *> aligns[] = {
        {"TR", "TR"}, {"rt", "TR"}, {"LB", "BL"}, {"", ""}, {"L", "L"}};
    for (const auto &[given, stored] : aligns) {
        m_flash->setSAlign(QString::fromLatin1(given));
        EXPECT_EQ(m_engine->presentation().align, QString::fromLatin1(stored)) << given;
    }
    m_flash->setWMode(QStringLiteral("Window"));
    m_flash->setQuality(QStringLiteral("High"));
    EXPECT_EQ(m_engine->presentation().wmode, QStringLiteral("Window"));
    m_flash->Play();
    m_flash->Stop();
    EXPECT_EQ(m_engine->plays(), 1);
    EXPECT_EQ(m_engine->stops(), 1);
}

} // namespace

int main(int argc, char **argv) {
    // The QApplication is made before gtest reads the arguments. ScriptedEngine is installed
    // before any test runs, so each TShockwaveFlash the tests create uses it.
    QApplication app(argc, argv);
    ScriptedEngine::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
