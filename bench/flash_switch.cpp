// Question switching on the real engine: Movie := "xxx.swf", then the next movie, until the new movie answers
// OperationType. Printed beside the cost of a plain player.load() of the same movies in the same run, and the
// resident memory (this process's and its web engine processes', proportional) of a blank page of the engine,
// after the first question and after the switches.
// Usage: bench_flash_switch [switches, default 200]
#include "bench/ProcessTree.h"
#include "platform/flash/RuffleEngine.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/os/ProgramFolder.h"
#include "swf/Movies.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sent after each switch; a switch counts as done when this call returns.
const QString kExamMode = QStringLiteral(
    "<invoke name=\"OperationType\" returntype=\"xml\"><arguments><string>3</string></arguments></invoke>");

// Median and slowest of one series of switches, in ms.
struct Figures {
    double median = 0, max = 0;
};

// Each run sets "xxx.swf" and then the next movie, taking them in turn by i % movies.size(). The
// span runs from before the first setMovie until CallFunction returns. The 20 ms wait falls after
// the clock is read. With 200 runs, the median is sorted index 100, the upper of the middle two.
Figures measure(TShockwaveFlash &flash, const QStringList &movies, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        flash.setMovie(QStringLiteral("xxx.swf"));
        flash.setMovie(movies.at(i % movies.size()));
        flash.CallFunction(kExamMode);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        QTest::qWait(20); // let the movie draw a frame, as a candidate would see it
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// What the program holds once the engine has had a moment to collect what it dropped.
long settledPssKb() {
    // A plain event loop for two seconds, then one reading, unlike the median of settledTreePssKb.
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    return bench::treePssKb();
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    QApplication app(argc, argv);
    // At least 3 switches. The plain series is capped at 30.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 200;
    const int plainRuns = std::min(runs, 30);

    QTemporaryDir folder;
    qv::os::setProgramFolder(folder.path());
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    QDir(folder.path()).mkpath(QStringLiteral("data"));
    qv::swf::writeMainMovie(folder.filePath(QStringLiteral("data/main.swf")), 8, 3);
    QStringList movies;
    for (int i = 0; i < 2; ++i) {
        qv::swf::QuestionMovieSpec spec;
        spec.title = QStringLiteral("题目 %1").arg(i + 1);
        spec.taskKind = i;
        spec.seed = i;
        // The player is given programFolder() plus a backslash path, while the file is written
        // through a slash path.
        const QString name = QStringLiteral("data\\q%1.swf").arg(i + 1);
        qv::swf::writeQuestionMovie(folder.filePath(QStringLiteral("data/q%1.swf").arg(i + 1)), spec);
        movies << qv::os::programFolder() + name;
    }

    qv::flash::initializeEngine();
    long blankKb = 0;
    {
        QWebEngineView blank;
        blank.setPage(new QWebEnginePage(qv::flash::engineProfile(), &blank));
        blank.resize(1000, 700);
        blank.show();
        // Waits for loadFinished or 60 s, whichever comes first. The view is destroyed at the end
        // of the block, after its reading.
        QEventLoop loaded;
        QObject::connect(&blank, &QWebEngineView::loadFinished, &loaded, &QEventLoop::quit);
        QTimer::singleShot(60000, &loaded, &QEventLoop::quit);
        blank.load(QUrl(QStringLiteral("quorvane://app/probe.html")));
        loaded.exec();
        blankKb = settledPssKb();
    }
    // Covers the main movie, the question window and the first answered OperationType.
    QElapsedTimer start;
    start.start();

    QWidget mainWindow;
    mainWindow.resize(1000, 700);
    TShockwaveFlash mainFlash(&mainWindow);
    mainFlash.setGeometry(0, 0, 1000, 700);
    mainFlash.setScale(QStringLiteral("ExactFit"));
    mainFlash.setSAlign(QStringLiteral("TR"));
    mainWindow.show();
    mainFlash.setMovie(qv::os::programFolder() + QStringLiteral("data\\main.swf"));
    mainFlash.Play();

    QWidget questionWindow;
    questionWindow.resize(800, 600);
    TShockwaveFlash question(&questionWindow);
    question.setGeometry(0, 0, 800, 600);
    question.setScaleMode(3);
    questionWindow.show();
    question.setMovie(movies.first());
    question.CallFunction(kExamMode);
    const double firstMs = start.nsecsElapsed() / 1e6;
    const long firstKb = settledPssKb();

    const Figures warm = measure(question, movies, runs);
    // Read right after the warm switches, before the plain series, so the memory growth reflects
    // only the warm switches.
    const long afterKb = settledPssKb();
    // With the shell turned off, the same measure gives the floor of a plain load. The shell is
    // turned on again afterwards.
    qv::flash::RuffleEngine::setShellEnabled(false);
    const Figures plain = measure(question, movies, plainRuns);
    qv::flash::RuffleEngine::setShellEnabled(true);

    std::printf("main movie + first question, engine up: %.0f ms\n", firstMs);
    std::printf(
        "question switch, warm shell (%d runs): median %.1f ms, max %.1f ms (goal: median < 100 ms)\n", runs,
        warm.median, warm.max);
    std::printf("question switch, plain player.load() (%d runs, the floor): median %.1f ms, max %.1f ms\n",
                plainRuns, plain.median, plain.max);
    std::printf("ratio warm / plain (median): %.2f\n", warm.median / plain.median);
    // Growth is measured against the first question: 400 MB then 420 MB prints +5.0 %.
    std::printf(
        "resident memory, this process and its web engine processes (Pss): a blank page %.0f MB (the "
        "floor), after the first question %.0f MB, after %d switches %.0f MB: %+.1f %% (goal within 10 "
        "%%)\n",
        blankKb / 1024.0, firstKb / 1024.0, runs, afterKb / 1024.0, (afterKb - firstKb) * 100.0 / firstKb);
    // The "result" lines the bench script reads, in the same form as BenchSupport's report.
    std::printf("result switch_ms %.1f\nresult switch_plain_ms %.1f\nresult switch_runs %d\n"
                "result switch_plain_runs %d\nresult blank_mb %.1f\nresult switch_first_mb %.1f\n"
                "result switch_after_mb %.1f\n",
                warm.median, plain.median, runs, plainRuns, blankKb / 1024.0, firstKb / 1024.0,
                afterKb / 1024.0);
    return 0;
}
