// Moving to the next question on the real engine, as the candidate does it: from the release of the question
// screen's next button until the new question's movie answers. Printed beside the engine's own switch of the
// same movies in the same control (Movie := "xxx.swf", then the movie), and the program's resident memory
// (with its web engine's processes) after the first switch and after 200.
// Usage: bench_practice_next [switches, default 200]
#include "bench/BenchSupport.h"
#include "bench/ProcessTree.h"
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/Main.h"
#include "screens/viewModel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

bool answers(TShockwaveFlash *movie) {
    try {
        movie->CallFunction(Tview::Request(QStringLiteral("OperationType"), QStringLiteral("0")));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool waitForAnswer(TShockwaveFlash *movie, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!answers(movie)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

struct Run {
    std::vector<double> next, floor;
    long firstKb = 0, lastKb = 0, floorKb = 0;
    QMap<QString, long> firstByKind, lastByKind;
    bool ok = false;
};

// 52 questions: forward to the last, back to the first, and so on, never pressing at an end.
void measure(int switches, Run &run) {
    TChapterForm *f = ChapterForm;
    if (!waitForAnswer(f->ShockwaveFlash1))
        return;
    int direction = 1;
    for (int i = 0; i < switches; ++i) {
        if ((direction > 0 && Ctl->FPos == Ctl->FCount) || (direction < 0 && Ctl->FPos == 1))
            direction = -direction;
        TBitmapButton *button = direction > 0 ? f->nextBtn : f->prevBtn;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!waitForAnswer(f->ShockwaveFlash1))
            return;
        run.next.push_back(clock.nsecsElapsed() / 1e6);
        QTest::qWait(20); // the movie draws, as the candidate would see it
        if (i == 0) {
            run.firstKb = bench::settledTreePssKb(500);
            run.firstByKind = bench::treePssKbByKind();
        }
    }
    run.lastKb = bench::settledTreePssKb(500);
    run.lastByKind = bench::treePssKbByKind();

    // The floor: the same movies switched in the same control without the program around it.
    for (int i = 0; i < 50; ++i) {
        const QString movie = TKelv::ProgramFolder() +
                              QStringLiteral("data\\q\\Q03%1.swf").arg(i % 52 + 1, 2, 10, QLatin1Char('0'));
        QElapsedTimer clock;
        clock.start();
        f->ShockwaveFlash1->setMovie(QStringLiteral("xxx.swf"));
        f->ShockwaveFlash1->setMovie(movie);
        if (!waitForAnswer(f->ShockwaveFlash1))
            return;
        run.floor.push_back(clock.nsecsElapsed() / 1e6);
        QTest::qWait(20);
    }
    run.floorKb = bench::settledTreePssKb(500);
    run.ok = true;
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    const int switches = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    QTemporaryDir dir;
    const QString program = bench::writeSample(dir);
    if (program.isEmpty())
        return 1;
    TKelv::SetProgramFolder(program);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(QSize(1280, 1024));

    Run run;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!MainForm || !MainForm->isVisible() || !Ctl || Ctl->FTid == 0)
            return;
        driver.stop();
        MainForm->ShockwaveFlash1FSCommand(QStringLiteral("jhq_zhang3_ks"), QString());
        measure(switches, run);
        qv::ui::Application::instance()->terminate();
    });
    driver.start(100);
    RunProgram(app);
    TKelv::SetProgramFolder({});
    if (!run.ok) {
        std::fprintf(stderr, "the practice did not answer in time\n");
        return 1;
    }
    const double next = bench::median(run.next), floor = bench::median(run.floor);
    std::printf("next question, button to the new movie answering: median %.1f ms, max %.1f ms over %zu "
                "(goal < 100 ms, aim 50 ms)\n",
                next, *std::max_element(run.next.begin(), run.next.end()), run.next.size());
    std::printf("floor, the engine's own switch of the same movies: median %.1f ms; ratio %.2f\n", floor,
                floor > 0 ? next / floor : 0);
    std::printf(
        "resident memory (Pss, program and engine processes): %.0f MB after the first switch, %.0f MB "
        "after %d: %+.1f %% (goal within 10 %%)\n",
        run.firstKb / 1024.0, run.lastKb / 1024.0, switches,
        run.firstKb > 0 ? 100.0 * (run.lastKb - run.firstKb) / run.firstKb : 0);
    std::printf("  and %.0f MB after 50 more switches by the engine alone\n", run.floorKb / 1024.0);
    std::printf(
        "  by process kind, after the first switch and after the last (renderers forked by the zygote "
        "count as zygote):\n");
    for (auto it = run.lastByKind.cbegin(); it != run.lastByKind.cend(); ++it)
        std::printf("  %-20s %6.0f MB -> %6.0f MB\n", qPrintable(it.key()),
                    run.firstByKind.value(it.key()) / 1024.0, it.value() / 1024.0);
    std::printf("result next_ms %.1f\nresult next_floor_ms %.1f\nresult next_runs %zu\n"
                "result next_first_mb %.1f\nresult next_after_mb %.1f\n",
                next, floor, run.next.size(), run.firstKb / 1024.0, run.lastKb / 1024.0);
    return 0;
}
