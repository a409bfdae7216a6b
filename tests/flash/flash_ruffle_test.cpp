// The control on the real Ruffle engine, offscreen.
#include "platform/Error.h"
#include "platform/flash/FlashErrors.h"
#include "platform/flash/FlashProbe.h"
#include "platform/flash/RuffleEngine.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/flash/SwfInfo.h"
#include "platform/os/ProgramFolder.h"
#include "swf/Movies.h"
#include "tests/flash/TestMovies.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

namespace {

using flashtest::MovieOptions;

// The bound the program keeps to, written out rather than taken from the engine, so that a changed bound
// shows: a movie of 64 MiB, by its file or unpacked, plays, and one byte more is refused.
constexpr qint64 kBound = 64 * 1024 * 1024;

const QString kAnswer = QStringLiteral(
    "<invoke name=\"OperationType\" returntype=\"xml\"><arguments><string>1</string></arguments></invoke>");

class RuffleControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        qv::os::setProgramFolder(m_folder.path());
        QDir(m_folder.path()).mkpath(QStringLiteral("data"));
        flashtest::writeFile(file("data/q1.swf"), flashtest::questionMovie());
        flashtest::writeFile(file("data/q2.swf"), flashtest::questionMovie({400, 300, true, false}));
        flashtest::writeFile(file("data/plain.swf"), flashtest::questionMovie({400, 300, false, true}));
        flashtest::writeFile(file("data/big.swf"), flashtest::questionMovie({640, 480, true, true}));
        flashtest::writeFile(file("data/notswf.swf"), QByteArray("this is not a movie at all"));
        flashtest::writeFile(file("data/truncated.swf"),
                             flashtest::questionMovie({400, 300, true, false}).left(60));

        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_flash = new TShockwaveFlash(m_window.get());
        m_flash->setGeometry(0, 0, 400, 300);
        m_window->show();
        m_commands = std::make_unique<QSignalSpy>(m_flash, &TShockwaveFlash::FSCommand);
    }
    void TearDown() override {
        m_commands.reset();
        m_window.reset();
        qv::os::setProgramFolder(QString());
    }

    QString file(const QString &relative) const { return m_folder.filePath(relative); }
    // The movie followed by zero bytes up to size.
    static void writeSized(const QString &path, const QByteArray &movie, qint64 size) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(movie), movie.size());
        ASSERT_TRUE(out.resize(size));
    }

    // Waits until the movie has sent the command; returns its args.
    QString waitFor(const QString &command, int timeoutMs = 10000) {
        QString args;
        const bool seen = QTest::qWaitFor(
            [&] {
                for (const QList<QVariant> &call : *m_commands) {
                    if (call.at(0).toString() == command) {
                        args = call.at(1).toString();
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return seen ? args : QStringLiteral("<none>");
    }
    int count(const QString &command) const {
        int n = 0;
        for (const QList<QVariant> &call : *m_commands)
            n += call.at(0).toString() == command;
        return n;
    }
    void clickMovie() {
        QWidget *target = m_flash->focusProxy() ? m_flash->focusProxy() : m_flash;
        while (target->focusProxy())
            target = target->focusProxy();
        const QPoint centre = target->rect().center();
        QTest::mouseMove(target, centre);
        QTest::mousePress(target, Qt::LeftButton, {}, centre);
        QTest::qWait(40);
        QTest::mouseRelease(target, Qt::LeftButton, {}, centre);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<QWidget> m_window;
    TShockwaveFlash *m_flash = nullptr;
    std::unique_ptr<QSignalSpy> m_commands;
};

TEST_F(RuffleControl, MovieLoadsSendsItsCommandAndAnswersARequestSentAtOnce) {
    m_flash->setMovie(QStringLiteral("data\\q1.swf"));
    // Sent right after Movie was set: waits until the movie has registered its function.
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    EXPECT_EQ(waitFor(QStringLiteral("ready")), QStringLiteral("400"));
    EXPECT_EQ(waitFor(QStringLiteral("op")), QStringLiteral("1"));
    EXPECT_EQ(m_flash->GetVariable(QStringLiteral("onLineVersion")), QStringLiteral("2.5"));
    EXPECT_THROW(m_flash->GetVariable(QStringLiteral("noSuchVariable")), qv::Error);
}

// A machine so loaded that the engine gets no time at all for longer than any short deadline.
TEST_F(RuffleControl, ARequestWaitsForAnEngineThatIsStarvedForAWhile) {
    m_flash->setMovie(file("data/q1.swf"));
    ASSERT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    auto *view = qobject_cast<QWebEngineView *>(m_flash->focusProxy());
    ASSERT_NE(view, nullptr);
    const qint64 renderer = view->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);

    constexpr int starvedMs = 14000;
    ASSERT_EQ(::kill(pid_t(renderer), SIGSTOP), 0);
    QTimer::singleShot(starvedMs, [renderer] { ::kill(pid_t(renderer), SIGCONT); });
    QElapsedTimer clock;
    clock.start();
    m_flash->setMovie(file("data/big.swf"));
    QString answer;
    try {
        answer = m_flash->CallFunction(kAnswer);
    } catch (const qv::Error &error) {
        ::kill(pid_t(renderer), SIGCONT);
        FAIL() << error.what();
    }
    EXPECT_EQ(answer, QStringLiteral("<string>got 1</string>"));
    EXPECT_GE(clock.elapsed(), starvedMs - 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("ready")) == 2; }, 10000));
}

// A script's answer from the page. It may come after the wait has given up, or as the page goes, so what it
// writes is held by the callback rather than by the frame that asked.
struct PageAnswer {
    bool done = false;
    QVariant value;
};
std::shared_ptr<const PageAnswer> askPage(QWebEnginePage *page, const QString &script) {
    auto answer = std::make_shared<PageAnswer>();
    page->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    static_cast<void>(QTest::qWaitFor([&] { return answer->done; }, 10000));
    return answer;
}
QVariant pageValue(TShockwaveFlash *flash, const QString &script) {
    const auto answer = askPage(qobject_cast<QWebEngineView *>(flash->focusProxy())->page(), script);
    EXPECT_TRUE(answer->done) << script.toStdString();
    return answer->value;
}

// The page's frame gate: {open, shown, ...} as the page reports it.
QVariantMap gateOf(TShockwaveFlash *flash) {
    return pageValue(flash, QStringLiteral("qvHost.state().gate")).toMap();
}

TEST_F(RuffleControl, AStillMovieRestsYetTakesClicksAndRequestsAndAHiddenOneStaysPaused) {
    m_flash->setMovie(file("data/q1.swf"));
    ASSERT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gateOf(m_flash)[QStringLiteral("open")].toBool(); }, 15000));

    // The pointer moving over a resting movie wakes it, so that a button shows its hover state.
    QWidget *target = m_flash->focusProxy();
    while (target->focusProxy())
        target = target->focusProxy();
    QTest::mouseMove(target, QPoint(10, 10));
    QTest::mouseMove(target, QPoint(30, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return gateOf(m_flash)[QStringLiteral("open")].toBool(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gateOf(m_flash)[QStringLiteral("open")].toBool(); }, 15000));

    clickMovie();
    EXPECT_EQ(waitFor(QStringLiteral("completed")), QStringLiteral("done"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gateOf(m_flash)[QStringLiteral("open")].toBool(); }, 15000));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("op")) == 2; }, 10000));

    m_window->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gateOf(m_flash)[QStringLiteral("shown")].toBool(); }, 10000));
    const int frames = gateOf(m_flash)[QStringLiteral("frames")].toInt();
    QTest::qWait(1500);
    EXPECT_EQ(gateOf(m_flash)[QStringLiteral("frames")].toInt(), frames);
    // Nor does it keep mixing sound: the engine's output is suspended.
    const QString audio = gateOf(m_flash)[QStringLiteral("audio")].toString();
    EXPECT_FALSE(audio.contains(QStringLiteral("running"))) << audio.toStdString();
    m_window->show();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return gateOf(m_flash)[QStringLiteral("frames")].toInt() > frames; }, 10000));
}

// A resting movie that a script changes is seen by a look, with nobody acting.
TEST_F(RuffleControl, ARestingMovieThatChangesByItselfWakesAgain) {
    flashtest::writeFile(file("data/moves.swf"), flashtest::movieThatMovesNowAndThen());
    m_flash->setMovie(file("data/moves.swf"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return gateOf(m_flash)[QStringLiteral("frames")].toInt() > 0; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gateOf(m_flash)[QStringLiteral("open")].toBool(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return gateOf(m_flash)[QStringLiteral("open")].toBool(); }, 30000));
}

TEST_F(RuffleControl, SwitchingMoviesReachesTheNewMovieEveryTime) {
    QStringList movies{QStringLiteral("data/q1.swf"), QStringLiteral("data/q2.swf"),
                       QStringLiteral("data/big.swf"), QStringLiteral("data/q1.swf")};
    // Past the number of movies one shell takes before it gives way to a new one.
    for (int i = 0; i < 22; ++i)
        movies.append(i % 2 ? QStringLiteral("data/q1.swf") : QStringLiteral("data/q2.swf"));
    for (const QString &movie : movies) {
        m_flash->setMovie(QStringLiteral("xxx.swf"));
        m_flash->setMovie(file(movie));
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"))
            << movie.toStdString();
    }
    QTest::qWait(100);
    EXPECT_EQ(count(QStringLiteral("op")), movies.size());
    // The previous movie's function does not answer for a movie that offers none.
    m_flash->setMovie(file("data/plain.swf"));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QString());
}

// The candidate pressing 下一题 before each movie has loaded, through more movies than two players take (each
// gives way after 20): every load but the last is replaced by the next, and none of them is a failure.
TEST_F(RuffleControl, MovingOnBeforeMoviesLoadReportsNoGoodMovie) {
    QStringList movies;
    for (int i = 0; i < 6; ++i) {
        movies << file(QStringLiteral("data/good%1.swf").arg(i));
        flashtest::writeFile(movies.last(), flashtest::questionMovie({400, 300, true, i % 2 == 0}));
    }
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    for (const int periodMs : {50, 200, 1000}) {
        SCOPED_TRACE(periodMs);
        failed.clear();
        for (int i = 0; i < 48; ++i) {
            m_flash->setMovie(QStringLiteral("xxx.swf"));
            m_flash->setMovie(movies.at(i % movies.size()));
            QTest::qWait(periodMs);
        }
        QString answer;
        try {
            answer = m_flash->CallFunction(kAnswer);
        } catch (const qv::Error &error) {
            answer = QString::fromUtf8(error.what());
        }
        EXPECT_EQ(answer, QStringLiteral("<string>got 1</string>"));
        QTest::qWait(1000);
        EXPECT_EQ(failed.count(), 0) << failed.value(0).value(0).toString().toStdString();
    }
}

TEST_F(RuffleControl, ClickIntoTheMovieCompletesTheTaskUnlessTheControlIsDisabled) {
    m_flash->setMovie(file("data/q1.swf"));
    m_flash->CallFunction(kAnswer);
    QTest::qWait(200);

    m_flash->setEnabled(false);
    clickMovie();
    QTest::qWait(500);
    EXPECT_EQ(count(QStringLiteral("completed")), 0);

    m_flash->setEnabled(true);
    clickMovie();
    EXPECT_EQ(waitFor(QStringLiteral("completed")), QStringLiteral("done"));
}

TEST_F(RuffleControl, NamesOfNoFileAndBrokenFilesLeaveTheControlEmptyAndUsable) {
    // A call to an empty control raises; one to a movie that has been reported says nothing.
    for (const QString &name :
         {QStringLiteral("xxx.swf"), QStringLiteral("xx.swf"), QStringLiteral("xxxx.swf"),
          QStringLiteral("../q1.swf"), file("data/notswf.swf"), file("data/truncated.swf")}) {
        m_flash->setMovie(file("data/q1.swf"));
        m_flash->setMovie(name);
        EXPECT_EQ(m_flash->Movie(), name);
        if (name.endsWith(QLatin1String("/notswf.swf")) || name.endsWith(QLatin1String("/truncated.swf")))
            EXPECT_EQ(m_flash->CallFunction(kAnswer), QString()) << name.toStdString();
        else
            EXPECT_THROW(m_flash->CallFunction(kAnswer), qv::Error) << name.toStdString();
    }
    m_flash->setMovie(file("data/q2.swf"));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    // Only the movie that played was asked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("op")) > 0; }, 5000));
    EXPECT_EQ(count(QStringLiteral("op")), 1);
}

// The page's own record of the movie and its player: {state, mode, loaded (bytes unpacked), loads, ...}.
QVariantMap hostState(TShockwaveFlash *flash) {
    return pageValue(flash, QStringLiteral("qvHost.state()")).toMap();
}

TEST_F(RuffleControl, AMovieThatCannotBePlayedIsReportedOnceWithItsFile) {
    constexpr qint64 limit = qv::flash::RuffleEngine::kMaxMovieBytes;
    const QByteArray packed = flashtest::questionMovie();
    flashtest::writeFile(file("data/cutpacked.swf"), packed.left(packed.size() / 2));
    flashtest::writeFile(file("data/huge.swf"), flashtest::paddedMovie({}, quint32(limit)));
    // Cut where its header and first tags are whole, so that only the rest of the stream shows it.
    const QByteArray long_ = flashtest::paddedMovie({}, 4u * 1024 * 1024);
    flashtest::writeFile(file("data/cutlong.swf"), long_.left(long_.size() / 2));
    const QString mainMovie = file("data/main.swf");
    qv::swf::writeMainMovie(mainMovie, 6, 3);
    flashtest::writeFile(file("data/cutmain.swf"), flashtest::readFile(mainMovie).chopped(200));
    // A good movie that carries 200 MB after its end: the engine would read all of it.
    {
        QFile padded(file("data/padded.swf"));
        ASSERT_TRUE(padded.open(QIODevice::WriteOnly));
        padded.write(flashtest::questionMovie());
        const QByteArray megabyte(1024 * 1024, '\0');
        for (int i = 0; i < 200; ++i)
            padded.write(megabyte);
    }
    // Packed with LZMA, which only the engine unpacks: it finds the stream is garbage; the header of the cut
    // one says its packed data runs past the end of the file.
    const auto lzma = [](quint32 packedLength) {
        QByteArray bytes("ZWS\x0d\x00\x10\x00\x00", 8);
        bytes += QByteArray(4, '\0');
        qToLittleEndian<quint32>(packedLength, bytes.data() + 8);
        return bytes + QByteArray(2000, '\x5a');
    };
    flashtest::writeFile(file("data/lzma.swf"), lzma(2000 - 5));
    flashtest::writeFile(file("data/cutlzma.swf"), lzma(4000));
    // One byte past the bound, by the file and by the declared length.
    writeSized(file("data/overfile.swf"), flashtest::questionMovie(), kBound + 1);
    const quint32 unpadded = qv::flash::readSwfInfo(flashtest::paddedMovie({}, 0)).length;
    flashtest::writeFile(file("data/overunpacked.swf"),
                         flashtest::paddedMovie({}, quint32(kBound + 1) - unpadded));
    const std::pair<const char *, QString> cases[] = {
        {"data/truncated.swf", qv::flash::notAMovieReason()},
        {"data/cutpacked.swf", qv::flash::notAMovieReason()},
        {"data/cutlong.swf", qv::flash::notAMovieReason()},
        {"data/cutmain.swf", qv::flash::notAMovieReason()},
        {"data/notswf.swf", qv::flash::notAMovieReason()},
        {"data/huge.swf",
         qv::flash::tooLargeReason(qv::flash::readSwfInfoFile(file("data/huge.swf")).length, limit)},
        {"data/padded.swf", qv::flash::fileTooLargeReason(QFileInfo(file("data/padded.swf")).size(), limit)},
        {"data/lzma.swf", qv::flash::engineRefusedReason()},
        {"data/cutlzma.swf", qv::flash::notAMovieReason()},
        {"data/overfile.swf", qv::flash::fileTooLargeReason(kBound + 1, kBound)},
        {"data/overunpacked.swf", qv::flash::tooLargeReason(kBound + 1, kBound)},
    };
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    for (const auto &[name, reason] : cases) {
        SCOPED_TRACE(name);
        failed.clear();
        m_flash->setMovie(file(QString::fromLatin1(name)));
        EXPECT_EQ(failed.count(), 0); // not from inside setMovie
        const bool reported = QTest::qWaitFor([&] { return failed.count() > 0; }, 10000);
        EXPECT_TRUE(reported);
        if (!reported)
            continue;
        EXPECT_EQ(failed.at(0).at(0).toString(), file(QString::fromLatin1(name)));
        EXPECT_EQ(failed.at(0).at(1).toString(), reason);
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QString());
        // The control plays the next movie, and the failure is not told again.
        m_flash->setMovie(file("data/q1.swf"));
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
        QTest::qWait(200);
        EXPECT_EQ(failed.count(), 1);
    }
    // Neither a name of no file nor a movie that plays is a failure.
    failed.clear();
    m_flash->setMovie(QStringLiteral("xxx.swf"));
    m_flash->setMovie(file("data/q2.swf"));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    QTest::qWait(200);
    EXPECT_EQ(failed.count(), 0);
}

// Some authoring tools write a header that declares more bytes than the movie has; the engine warns and plays
// such a movie as it is.
TEST_F(RuffleControl, AWholeMovieWhoseHeaderOverstatesItsLengthPlays) {
    const QByteArray plain =
        flashtest::overstatedMovie(flashtest::questionMovie({400, 300, true, false}), 16);
    flashtest::writeFile(file("data/overplain.swf"), plain);
    flashtest::writeFile(file("data/overpacked.swf"), flashtest::packedMovie(plain));
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    for (const char *name : {"data/overplain.swf", "data/overpacked.swf"}) {
        SCOPED_TRACE(name);
        m_commands->clear();
        m_flash->setMovie(file(QString::fromLatin1(name)));
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
        clickMovie();
        EXPECT_EQ(waitFor(QStringLiteral("completed")), QStringLiteral("done"));
    }
    EXPECT_EQ(failed.count(), 0);
}

// The bound is the engine's: a movie of exactly that many bytes, by its file or unpacked, plays.
TEST_F(RuffleControl, AMovieAtTheBoundPlays) {
    writeSized(file("data/boundfile.swf"), flashtest::questionMovie(), kBound);
    const quint32 unpadded = qv::flash::readSwfInfo(flashtest::paddedMovie({}, 0)).length;
    flashtest::writeFile(file("data/boundunpacked.swf"),
                         flashtest::paddedMovie({}, quint32(kBound) - unpadded));
    ASSERT_EQ(qv::flash::readSwfInfoFile(file("data/boundunpacked.swf")).length, quint32(kBound));
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    for (const char *name : {"data/boundfile.swf", "data/boundunpacked.swf"}) {
        SCOPED_TRACE(name);
        m_flash->setMovie(file(QString::fromLatin1(name)));
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    }
    EXPECT_EQ(failed.count(), 0);
}

// The scheme serves no file past the bound, whatever it has become since its movie was set.
TEST_F(RuffleControl, AMovieFileThatGrowsPastTheBoundAfterItWasSetIsReported) {
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    m_flash->setMovie(file("data/big.swf"));
    // The page asks for the file only once this returns to the event loop.
    QFile grown(file("data/big.swf"));
    ASSERT_TRUE(grown.resize(kBound + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0; }, 30000));
    EXPECT_EQ(failed.at(0).at(0).toString(), file("data/big.swf"));
    EXPECT_EQ(failed.at(0).at(1).toString(), qv::flash::fileTooLargeReason(kBound + 1, kBound));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QString());
    m_flash->setMovie(file("data/q1.swf"));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    EXPECT_EQ(failed.count(), 1);
}

// What a movie loads itself (getURL into a level) counts with it against the bound, and against its player's
// budget.
TEST_F(RuffleControl, FilesAMovieLoadsItselfCountAgainstTheBound) {
    constexpr qint64 mb = 1024 * 1024;
    const auto address = [](const char *name) { return QStringLiteral("quorvane://app/files/data/") + name; };
    writeSized(file("data/small.swf"), flashtest::movieThatMovesNowAndThen(), mb);
    writeSized(file("data/forty.swf"), flashtest::movieThatMovesNowAndThen(), 40 * mb);
    writeSized(file("data/over.swf"), flashtest::movieThatMovesNowAndThen(), kBound + 1);
    flashtest::writeFile(file("data/loadssmall.swf"),
                         flashtest::questionMovie({400, 300, true, true, {address("small.swf")}}));
    flashtest::writeFile(file("data/loadsover.swf"),
                         flashtest::questionMovie({400, 300, true, true, {address("over.swf")}}));
    flashtest::writeFile(
        file("data/loadstwo.swf"),
        flashtest::questionMovie({400, 300, true, true, {address("forty.swf"), address("forty.swf")}}));
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);

    m_flash->setMovie(file("data/loadssmall.swf"));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hostState(m_flash)[QStringLiteral("loaded")].toLongLong() > mb; }, 20000));
    EXPECT_EQ(failed.count(), 0);

    for (const char *name : {"data/loadsover.swf", "data/loadstwo.swf"}) {
        SCOPED_TRACE(name);
        failed.clear();
        m_flash->setMovie(file(QString::fromLatin1(name)));
        const bool reported = QTest::qWaitFor([&] { return failed.count() > 0; }, 30000);
        ASSERT_TRUE(reported);
        EXPECT_EQ(failed.at(0).at(0).toString(), file(QString::fromLatin1(name)));
        EXPECT_EQ(failed.at(0).at(1).toString(), qv::flash::loadsTooLargeReason(kBound));
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QString());
        EXPECT_LE(hostState(m_flash)[QStringLiteral("loaded")].toLongLong(), kBound);
        m_flash->setMovie(file("data/q1.swf"));
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
        EXPECT_EQ(failed.count(), 1);
    }
}

// A movie that loads a file into another level leaves it there when the shell unloads the movie, and a load
// still under way lands after it: nothing of it shows over the next movie, nor over an empty control.
TEST_F(RuffleControl, ALevelAMovieLoadsItselfDoesNotOutliveIt) {
    const QByteArray level = flashtest::questionMovie({200, 150, false});
    flashtest::writeFile(file("data/level.swf"), level);
    const QString fromFile = QStringLiteral("quorvane://app/files/data/level.swf");
    const QString fromData =
        QStringLiteral("data:application/x-shockwave-flash;base64,") + QString::fromLatin1(level.toBase64());
    // Level 2 of the control's player as its shell finds it, "none" where there is none.
    const auto level2 = [&] {
        return pageValue(m_flash, QStringLiteral("(() => { const player = document.getElementById('player');"
                                                 "const v = player.qvGet ? player.qvGet('_level2') : null;"
                                                 "return v === null ? 'none' : String(v); })()"))
            .toString()
            .toStdString();
    };
    flashtest::writeFile(file("data/loadsfile.swf"),
                         flashtest::questionMovie({400, 300, true, true, {fromFile}}));
    flashtest::writeFile(file("data/loadsdata.swf"),
                         flashtest::questionMovie({400, 300, true, true, {fromData}}));
    const std::pair<const char *, QString> cases[] = {{"data/loadsfile.swf", file("data/q2.swf")},
                                                      {"data/loadsfile.swf", QStringLiteral("xxx.swf")},
                                                      {"data/loadsdata.swf", file("data/q2.swf")}};
    for (const auto &[movie, next] : cases) {
        SCOPED_TRACE(std::string(movie) + " then " + next.toStdString());
        m_commands->clear();
        m_flash->setMovie(file(QString::fromLatin1(movie)));
        ASSERT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(m_commands->cbegin(), m_commands->cend(), [](const QList<QVariant> &call) {
                    return call.at(0).toString() == QLatin1String("ready") &&
                           call.at(1).toString() == QLatin1String("200");
                });
            },
            20000));
        ASSERT_EQ(level2(), "_level2");
        m_flash->setMovie(next);
        if (next != QLatin1String("xxx.swf")) {
            EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
        }
        EXPECT_EQ(level2(), "none");
    }
}

// A shell holds what it has loaded: it gives way to a new player before its movies come to more than
// the page's budget, however few they are. A movie counts as the larger of its file and its unpacked length.
TEST_F(RuffleControl, AShellGivesWayByTheBytesItHasLoaded) {
    constexpr quint32 padding = 25u * 1024 * 1024;
    flashtest::writeFile(file("data/large.swf"), flashtest::paddedMovie({}, padding));
    flashtest::writeFile(file("data/longfile.swf"), flashtest::questionMovie() + QByteArray(padding, '\0'));
    for (const char *name : {"data/large.swf", "data/longfile.swf"}) {
        SCOPED_TRACE(name);
        qint64 most = 0;
        int replaced = 0;
        qint64 previous = 0;
        for (int i = 0; i < 6; ++i) {
            m_flash->setMovie(file(QString::fromLatin1(name)));
            ASSERT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
            const qint64 loaded = hostState(m_flash)[QStringLiteral("loaded")].toLongLong();
            EXPECT_GT(loaded, 0);
            replaced += loaded < previous;
            previous = loaded;
            most = std::max(most, loaded);
        }
        EXPECT_LE(most, 64 * 1024 * 1024);
        EXPECT_GE(replaced, 1);
    }
}

// A player that has given way may still run its shell's first frame, and a shell's start is taken up after
// the command that told it: neither may start a child in the player after it. Here the commands of the old
// player come when the test says, not when the engine happens to send them.
TEST_F(RuffleControl, AShellThatHasGivenWayStartsNothingInThePlayerAfterIt) {
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    m_flash->setMovie(file("data/q1.swf"));
    ASSERT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    // The shell's command, whose start of the child is kept back until the test lets it run.
    ASSERT_EQ(
        pageValue(m_flash, QStringLiteral("(() => { const native = window.setTimeout; window.qvHeld = [];"
                                          "window.setTimeout = f => (window.qvHeld.push(f), 0);"
                                          "const player = document.getElementById('player');"
                                          "window.qvOld = player.onFSCommand;"
                                          "try { player.onFSCommand('quorvane:shell', ''); }"
                                          "finally { window.setTimeout = native; }"
                                          "return window.qvHeld.length; })()"))
            .toInt(),
        1);

    // A stage of another size: a new player, whose shell is still starting when the old one speaks again.
    auto *page = qobject_cast<QWebEngineView *>(m_flash->focusProxy())->page();
    m_flash->setMovie(file("data/big.swf"));
    page->runJavaScript(QStringLiteral("window.qvWasReady = qvHost.state().shellReady;"
                                       "window.qvOld('quorvane:shell', '');"));
    m_flash->setMovie(QStringLiteral("xxx.swf"));
    m_flash->setMovie(file("data/big.swf"));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    EXPECT_FALSE(pageValue(m_flash, QStringLiteral("window.qvWasReady")).toBool());

    // The new shell is ready and loading its next child when the old shell's start is taken up.
    m_flash->setMovie(file("data/big.swf"));
    EXPECT_EQ(pageValue(m_flash, QStringLiteral("(() => { const state = qvHost.state().state;"
                                                "window.qvHeld.forEach(f => f());"
                                                "return state + ' ' + qvHost.state().loads; })()"))
                  .toString()
                  .toStdString(),
              "loading 2");
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    EXPECT_EQ(hostState(m_flash)[QStringLiteral("loads")].toInt(), 2);
    QTest::qWait(200);
    EXPECT_EQ(failed.count(), 0) << failed.value(0).value(1).toString().toStdString();
}

// The page's word that a load failed comes through the channel, and may arrive after the control has moved
// on: only the present load's failure is told.
TEST_F(RuffleControl, TheFailureOfALoadGivenWayIsNotChargedToTheNext) {
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    m_flash->setMovie(file("data/q1.swf"));
    ASSERT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    m_flash->setMovie(file("data/q2.swf"));
    auto *engine = dynamic_cast<qv::flash::RuffleEngine *>(m_flash->engine());
    ASSERT_NE(engine, nullptr);
    auto *bridge = engine->findChild<qv::flash::HostBridge *>();
    ASSERT_NE(bridge, nullptr);
    bridge->failed(1); // the first setMovie of this control
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    QTest::qWait(200);
    EXPECT_EQ(failed.count(), 0);
}

// A movie played on its own that never registers the function the program calls (an ActionScript 3 player of
// some other package): once the wait for it has run out, it is reported with its file, and for the rest of
// that showing nothing asks the page again, the demonstration's reload included. Shown anew, it is told
// again.
TEST_F(RuffleControl, AMovieWithoutTheFunctionIsReportedOncePerShowingAndNotWaitedForAgain) {
    const QString movie = file("data/other.swf");
    flashtest::writeFile(movie, flashtest::actionScript3Movie());
    const QString demo =
        QStringLiteral("<invoke name=\"OperationType\" "
                       "returntype=\"xml\"><arguments><string>2</string></arguments></invoke>");
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        m_flash->beginShowing();
        m_flash->setMovie(QStringLiteral("xxx.swf"));
        m_flash->setMovie(movie);
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == showing; }, 10000));
        EXPECT_EQ(failed.last().at(0).toString(), movie);
        EXPECT_EQ(failed.last().at(1).toString(),
                  qv::flash::noFunctionReason(QStringLiteral("OperationType")));

        pageValue(m_flash,
                  QStringLiteral("window.qvCalls = 0; if (!window.qvCounted) { const call = qvHost.call;"
                                 "qvHost.call = (...a) => (++window.qvCalls, call.apply(qvHost, a));"
                                 "window.qvCounted = true; } true"));
        EXPECT_EQ(m_flash->CallFunction(kAnswer), QString());
        m_flash->setMovie(QStringLiteral("xx.swf"));
        m_flash->setMovie(movie);
        EXPECT_EQ(m_flash->CallFunction(demo), QString());
        EXPECT_EQ(pageValue(m_flash, QStringLiteral("window.qvCalls")).toInt(), 0);
        QTest::qWait(200);
        EXPECT_EQ(failed.count(), showing);
    }
    // The control goes on playing movies that answer.
    m_flash->beginShowing();
    m_flash->setMovie(file("data/q1.swf"));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
}

// The page's scripts are files of the program's scheme, so their lines are their own; the movie limits come
// from the program.
TEST_F(RuffleControl, TheHostPageLoadsItsScriptsFromTheSchemeWithTheProgramsLimits) {
    m_flash->setMovie(file("data/q1.swf"));
    ASSERT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    const auto evaluate = [&](const QString &script) { return pageValue(m_flash, script); };
    const QStringList scripts =
        evaluate(QStringLiteral("[...document.scripts].map(s => s.src ? new URL(s.src).pathname : 'inline')"))
            .toStringList();
    EXPECT_FALSE(scripts.contains(QStringLiteral("inline"))) << scripts.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(scripts.contains(QStringLiteral("/host/host-page.js")));
    QFile source(QStringLiteral(QUORVANE_SOURCE_DIR "/platform/flash/host-page.js"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(evaluate(QStringLiteral("(() => { const x = new XMLHttpRequest(); x.open('GET', "
                                      "'/host/host-page.js', false); x.send(); return x.responseText; })()"))
                  .toString(),
              QString::fromUtf8(source.readAll()));
    const QVariantMap limits = evaluate(QStringLiteral("window.qvLimits")).toMap();
    EXPECT_EQ(limits.value(QStringLiteral("bytesPerPlayer")).toLongLong(),
              qv::flash::RuffleEngine::kMaxMovieBytes);
    EXPECT_EQ(limits.value(QStringLiteral("moviesPerPlayer")).toInt(),
              qv::flash::RuffleEngine::kMoviesPerPlayer);
}

// The page's renderer ending under a movie (the movie ran it out of memory, or the engine crashed) brings
// the page back with the movie once; a second time the movie is reported and not played again.
TEST_F(RuffleControl, AMovieThatBringsThePageDownTwiceIsReportedOnceAndNotPlayedAgain) {
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    m_flash->setMovie(file("data/q1.swf"));
    ASSERT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    auto *view = qobject_cast<QWebEngineView *>(m_flash->focusProxy());
    ASSERT_NE(view, nullptr);
    const auto crash = [&] {
        QSignalSpy ended(view->page(), &QWebEnginePage::renderProcessTerminated);
        const qint64 renderer = view->page()->renderProcessPid();
        return renderer > 0 && ::kill(pid_t(renderer), SIGKILL) == 0 && ended.wait(15000);
    };
    // A hidden control's movie is paused: the page ending then came from another page of the renderer.
    m_window->hide();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->page()->renderProcessPid() > 0; }, 15000));
        ASSERT_TRUE(crash());
    }
    m_window->show();
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    EXPECT_EQ(failed.count(), 0);

    ASSERT_TRUE(crash());
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
    EXPECT_EQ(failed.count(), 0);

    QSignalSpy reloaded(view->page(), &QWebEnginePage::loadFinished);
    ASSERT_TRUE(crash());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 10000));
    EXPECT_EQ(failed.at(0).at(0).toString(), file("data/q1.swf"));
    EXPECT_EQ(failed.at(0).at(1).toString(), qv::flash::crashedReason());
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QString());
    // The new page has run what the control gave it back.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !reloaded.isEmpty() && reloaded.last().at(0).toBool(); }, 30000));
    QTest::qWait(1000);
    EXPECT_EQ(hostState(m_flash)[QStringLiteral("state")].toString(), QStringLiteral("empty"));
    EXPECT_EQ(failed.count(), 1);

    m_flash->setMovie(file("data/q2.swf"));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QStringLiteral("<string>got 1</string>"));
}

TEST_F(RuffleControl, AFileOutsideTheProgramFolderIsNotPlayed) {
    QTemporaryDir outside;
    flashtest::writeFile(outside.filePath(QStringLiteral("q.swf")), flashtest::questionMovie());
    QSignalSpy failed(m_flash, &TShockwaveFlash::MovieFailed);
    m_flash->setMovie(outside.filePath(QStringLiteral("q.swf")));
    EXPECT_EQ(m_flash->CallFunction(kAnswer), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 5000));
    EXPECT_EQ(failed.at(0).at(1).toString(), qv::flash::outsideProgramReason());
}

// What a page of the program's profile can reach: the program folder, nothing above it, no network.
TEST(RuffleScheme, ServesProgramFilesOnly) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("app"));
    flashtest::writeFile(root.filePath(QStringLiteral("app/inside.txt")), "inside");
    flashtest::writeFile(root.filePath(QStringLiteral("secret.txt")), "secret");
    flashtest::writeFile(root.filePath(QStringLiteral("app/settings.ini")), "key=1");
    qv::os::setProgramFolder(root.filePath(QStringLiteral("app")));
    qv::flash::setWithheldFiles({QStringLiteral("settings.ini")});

    QWebEnginePage page(qv::flash::engineProfile());
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(QStringLiteral("quorvane://app/probe.html")));
    ASSERT_TRUE(loaded.wait(15000));
    const auto fetch = [&](const QString &url) {
        const auto answer = askPage(
            &page, QStringLiteral("(() => { const x = new XMLHttpRequest(); x.open('GET', '%1', false);"
                                  "try { x.send(); return x.status + ':' + x.responseText; }"
                                  "catch (e) { return 'blocked'; } })()")
                       .arg(url));
        return answer->done ? answer->value.toString() : QStringLiteral("no answer");
    };
    EXPECT_EQ(fetch(QStringLiteral("/files/inside.txt")), QStringLiteral("200:inside"));
    EXPECT_EQ(fetch(QStringLiteral("/files/settings.ini")), QStringLiteral("blocked"));
    EXPECT_EQ(fetch(QStringLiteral("/files/./settings.ini")), QStringLiteral("blocked"));
    EXPECT_EQ(fetch(QStringLiteral("/files/%2E%2E/secret.txt")), QStringLiteral("blocked"));
    EXPECT_EQ(fetch(QStringLiteral("/files/..%2Fsecret.txt")), QStringLiteral("blocked"));
    EXPECT_EQ(fetch(QStringLiteral("/ruffle/..%2F..%2Fsecret.txt")), QStringLiteral("blocked"));
    EXPECT_EQ(fetch(QStringLiteral("http://127.0.0.1:9/")), QStringLiteral("blocked"));

    // A file past the bound gets an empty answer of a type of its own (one at the bound plays: see above).
    {
        QFile over(root.filePath(QStringLiteral("app/over.bin")));
        ASSERT_TRUE(over.open(QIODevice::WriteOnly) && over.resize(kBound + 1));
    }
    QVariant served;
    bool done = false;
    page.runJavaScript(
        QStringLiteral("(() => { const x = new XMLHttpRequest(); x.open('GET', '/files/over.bin', false);"
                       "x.send(); return x.status + ' ' + x.getResponseHeader('Content-Type') + ' ' +"
                       "x.responseText.length; })()"),
        [&](const QVariant &v) {
            served = v;
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    EXPECT_EQ(served.toString(), QStringLiteral("200 %1 0").arg(QLatin1String(qv::flash::kOverBoundType)));
    qv::flash::setWithheldFiles({});
    qv::os::setProgramFolder(QString());
}

TEST(RuffleProbe, PassesWithTheEngineFilesAndFailsWithout) {
    EXPECT_NO_THROW(qv::flash::FlashProbe());
    QTemporaryDir empty;
    qv::flash::setRuffleFolder(empty.path());
    EXPECT_THROW(qv::flash::FlashProbe(), qv::Error);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
}

// Last of all: once the application is told to exit, Qt runs no event loop of this process again.
TEST(RuffleEnding, ARequestMadeWhileTheProgramEndsGivesUpAtOnce) {
    QTemporaryDir folder;
    qv::os::setProgramFolder(folder.path());
    flashtest::writeFile(folder.filePath(QStringLiteral("q1.swf")), flashtest::questionMovie());
    QWidget window;
    window.resize(400, 300);
    auto *flash = new TShockwaveFlash(&window);
    flash->setGeometry(0, 0, 400, 300);
    window.show();
    flash->setMovie(QStringLiteral("q1.swf"));
    QCoreApplication::exit(0);
    // Without the check the request waits out the engine's whole minute and then says it got no answer.
    try {
        flash->CallFunction(kAnswer);
        ADD_FAILURE() << "the request was answered";
    } catch (const qv::Error &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), qv::flash::endingMessage(QStringLiteral("OperationType")));
    }
    qv::os::setProgramFolder(QString());
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    QApplication app(argc, argv);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::flash::initializeEngine();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
