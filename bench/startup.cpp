// Start-up on a fresh sample installation: from process start to the main movie running. The splash holds the
// main window back for its fixed 3000 ms from its creation; what counts is the work beside it. Printed next
// to the web engine's own first start (a blank page of the program's profile). Every round starts a process
// of its own, the program and the floor by turns, so each starts as cold as the other; medians are printed.
// Usage: bench_startup [rounds, default 5]
#include "bench/BenchSupport.h"
#include "engine/Kelv.h"
#include "platform/flash/FlashProbe.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "screens/AppMain.h"
#include "screens/Main.h"
#include "screens/loading.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Milliseconds since the kernel started this process.
double sinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    return (up - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// One start of the program; prints "name ms" lines for the parent.
int programRound(qv::ui::Application &app, double atMain) {
    double splashCreated = -1, windowsCreated = -1, mainShown = -1, movieRunning = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (splashCreated < 0 && loadingForm)
            splashCreated = sinceProcessStart();
        if (windowsCreated < 0 && StartupWindowsCreated)
            windowsCreated = sinceProcessStart();
        if (mainShown < 0 && MainForm && MainForm->isVisible()) {
            mainShown = sinceProcessStart();
            // Waits until the main movie has run its first frame.
            try {
                MainForm->ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion"));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "main movie did not answer: %s\n", e.what());
                app.terminate();
                return;
            }
            movieRunning = sinceProcessStart();
            app.terminate();
        }
    });
    poll.start(2);
    RunProgram(app);
    if (movieRunning < 0)
        return 1;
    std::printf("main %.1f\nsplash %.1f\nwindows %.1f\nshown %.1f\nrunning %.1f\n", atMain, splashCreated,
                windowsCreated, mainShown, movieRunning);
    return 0;
}

// Runs this program again in the given role and collects its "name ms" lines.
bool runRound(const char *self, const QString &role, const QString &folder,
              QMap<QString, std::vector<double>> &into) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), {role, folder});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            into[QString::fromLatin1(parts.at(0))].push_back(parts.at(1).toDouble());
    }
    return true;
}

int driver(const char *self, int rounds) {
    QTemporaryDir dir;
    const QString folder = bench::writeSample(dir);
    if (folder.isEmpty())
        return 1;
    QMap<QString, std::vector<double>> figures;
    int failed = 0;
    for (int i = 0; i < rounds; ++i) {
        // A round that fails on a loaded machine is told, not folded into the medians.
        for (const QString &role : {QStringLiteral("--program"), QStringLiteral("--floor")}) {
            if (!runRound(self, role, folder, figures)) {
                std::fprintf(stderr, "start-up round %d (%s) failed\n", i + 1, qPrintable(role));
                ++failed;
            }
        }
    }
    if (figures.value(QStringLiteral("running")).empty() || figures.value(QStringLiteral("engine")).empty())
        return 1;
    const auto m = [&](const char *name) { return bench::median(figures.value(QLatin1String(name)), -1); };
    const double running = m("running"), floor = m("engine");
    std::printf("start-up of the program, medians of %zu starts and %zu engine starts (%d failed)\n",
                figures.value(QStringLiteral("running")).size(),
                figures.value(QStringLiteral("engine")).size(), failed);
    std::printf("process start -> main()            %8.1f ms\n", m("main"));
    std::printf("process start -> splash created    %8.1f ms (engine probe and title before it)\n",
                m("splash"));
    std::printf("process start -> windows created   %8.1f ms\n", m("windows"));
    std::printf("process start -> main window shown %8.1f ms (splash fixed at 3000 ms from its creation)\n",
                m("shown"));
    std::printf("main window shown -> movie running %8.1f ms\n", running - m("shown"));
    std::printf("process start -> main movie running %7.1f ms\n", running);
    std::printf("work beside the splash's 3000 ms   %8.1f ms (goal under 1000 ms)\n", running - 3000.0);
    std::printf("floor: process start -> engine up  %8.1f ms (the engine's own first start, a blank page)\n",
                floor);
    std::printf("result startup_ms %.1f\nresult startup_engine_ms %.1f\nresult startup_rounds %zu\n"
                "result startup_failed %d\n",
                running, floor, figures.value(QStringLiteral("running")).size(), failed);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const double atMain = sinceProcessStart();
    const bool program = argc > 2 && qstrcmp(argv[1], "--program") == 0;
    const bool floorOnly = argc > 2 && qstrcmp(argv[1], "--floor") == 0;
    if (!program && !floorOnly) {
        QCoreApplication app(argc, argv);
        return driver(argv[0], argc > 1 ? std::max(1, atoi(argv[1])) : 5);
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    TKelv::SetProgramFolder(folder);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    if (floorOnly) {
        qv::flash::FlashProbe();
        std::printf("engine %.1f\n", sinceProcessStart());
        return 0;
    }
    return programRound(app, atMain);
}
