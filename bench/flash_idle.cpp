// What the program and its web engine cost while nobody acts: a blank page of the same engine (the floor),
// the main menu, a question screen, and every player hidden. Each is CPU time over 10 s in % of one core.
#include "bench/ProcessTree.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/os/ProgramFolder.h"
#include "swf/Movies.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The OperationType call with argument 1, sent to the question movie once it is set.
const QString kPractice = QStringLiteral(
    "<invoke name=\"OperationType\" returntype=\"xml\"><arguments><string>1</string></arguments></invoke>");

// Seconds each measurement spans. argv[1] can change it, but never below 2.
int g_seconds = 10;

// Runs the event loop as the program does; QTest::qWait would wake every few milliseconds and count itself.
void idleFor(int ms) {
    // The timer quits the loop after ms, and between events the loop sleeps.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the screen settle, then measures. With BENCH_DEBUG set, also prints the threads that used the most.
double idlePercent() {
    // The three settling seconds fall outside the measured span.
    idleFor(3000);
    const bool detail = qEnvironmentVariableIsSet("BENCH_DEBUG");
    const QMap<QString, double> threadsBefore =
        detail ? bench::treeThreadCpuSeconds() : QMap<QString, double>();
    const double before = bench::treeCpuSeconds();
    idleFor(g_seconds * 1000);
    // CPU seconds over wall seconds, in percent of one core: 0.5 s over 10 s is 5 %. The sum
    // covers every process of the tree, so it can pass 100.
    const double percent = (bench::treeCpuSeconds() - before) * 100.0 / g_seconds;
    if (detail) {
        QList<std::pair<double, QString>> used;
        const QMap<QString, double> threadsAfter = bench::treeThreadCpuSeconds();
        for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
            // A thread absent from the first reading counts from 0. Threads under 0.2 % are left
            // out.
            const double share = (it.value() - threadsBefore.value(it.key())) * 100.0 / g_seconds;
            if (share >= 0.2)
                used.append({share, it.key()});
        }
        // Largest share first; equal shares are ordered by name.
        std::sort(used.begin(), used.end(), std::greater<>());
        for (const auto &[share, name] : used)
            std::printf("    %5.1f %%  %s\n", share, qPrintable(name));
    }
    return percent;
}

// Asks the player's page for qvHost.state() and document.hidden, and waits up to 5 s for the
// answer. It returns "?" when none came.
QString pageState(TShockwaveFlash &flash) {
    auto *view = qobject_cast<QWebEngineView *>(flash.focusProxy());
    QString out = QStringLiteral("?");
    bool done = false;
    view->page()->runJavaScript(
        QStringLiteral("JSON.stringify(qvHost.state()) + ' hidden=' + document.hidden"),
        [&](const QVariant &v) {
            out = v.toString();
            done = true;
        });
    (void)QTest::qWaitFor([&] { return done; }, 5000);
    return out;
}

void report(const char *what, double percent, double floor) {
    std::printf("%-52s %5.1f %% of one core  (floor %4.1f %%, %+5.1f points; goal < 5 %%)\n", what, percent,
                floor, percent - floor);
    // Flushed so that each line appears as it is measured, even when the output is piped.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    QApplication app(argc, argv);
    // A non-numeric argument reads as 0 and becomes 2.
    if (argc > 1)
        g_seconds = std::max(2, atoi(argv[1]));

    QTemporaryDir folder;
    qv::os::setProgramFolder(folder.path());
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    QDir(folder.path()).mkpath(QStringLiteral("data"));
    qv::swf::writeMainMovie(folder.filePath(QStringLiteral("data/main.swf")), 8, 3);
    qv::swf::QuestionMovieSpec spec;
    spec.title = QStringLiteral("题目 1");
    qv::swf::writeQuestionMovie(folder.filePath(QStringLiteral("data/q1.swf")), spec);
    // The engine starts only after the program folder, the Ruffle folder and the movies exist.
    qv::flash::initializeEngine();

    double floor = 0;
    {
        QWebEngineView blank;
        blank.setPage(new QWebEnginePage(qv::flash::engineProfile(), &blank));
        blank.resize(1000, 700);
        blank.show();
        blank.load(QUrl(QStringLiteral("quorvane://app/probe.html")));
        // The blank page's measure is the floor. The view is destroyed at the end of the block,
        // and the one-second wait after it lets that happen before the players are made.
        floor = idlePercent();
        std::printf("%-52s %5.1f %% of one core\n", "floor: a blank page of the engine, shown", floor);
    }
    QTest::qWait(1000);

    QWidget mainWindow;
    mainWindow.resize(1000, 700);
    TShockwaveFlash mainFlash(&mainWindow);
    mainFlash.setGeometry(0, 0, 1000, 700);
    mainFlash.setScale(QStringLiteral("ExactFit"));
    mainFlash.setSAlign(QStringLiteral("TR"));
    QWidget questionWindow;
    questionWindow.resize(800, 600);
    TShockwaveFlash question(&questionWindow);
    question.setGeometry(0, 0, 800, 600);
    question.setScaleMode(3);
    // Prepared inside a window that is not yet shown: the hidden player of the first measure.
    question.prepare(qv::os::programFolder() + QStringLiteral("data\\q1.swf"));

    mainWindow.show();
    mainFlash.setMovie(qv::os::programFolder() + QStringLiteral("data\\main.swf"));
    mainFlash.Play();
    // Measured once the movie runs: a loaded machine may take seconds to compile the engine's first frame.
    mainFlash.GetVariable(QStringLiteral("onLineVersion"));
    report("main menu shown, question player prepared and hidden", idlePercent(), floor);
    if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
        std::printf("main %s\nquestion %s\n", qPrintable(pageState(mainFlash)),
                    qPrintable(pageState(question)));

    // Swaps which window is shown. The question movie is set only now, and then answers
    // OperationType.
    mainWindow.hide();
    questionWindow.show();
    question.setMovie(qv::os::programFolder() + QStringLiteral("data\\q1.swf"));
    question.CallFunction(kPractice);
    report("question screen shown, main menu hidden", idlePercent(), floor);
    if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
        std::printf("main %s\nquestion %s\n", qPrintable(pageState(mainFlash)),
                    qPrintable(pageState(question)));

    // Neither window is shown now, but both players still exist.
    questionWindow.hide();
    report("every player hidden", idlePercent(), floor);
    if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
        std::printf("main %s\nquestion %s\n", qPrintable(pageState(mainFlash)),
                    qPrintable(pageState(question)));
    return 0;
}
