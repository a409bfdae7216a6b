// Start-up on the sample installation: from process start to the main movie running. The splash holds the
// main window back for its fixed 3000 ms from its creation; what counts is the work beside it. Printed next
// to the engine's own first start, measured in a process of its own in the same run.
#include "engine/Kelv.h"
#include "platform/flash/FlashProbe.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "screens/AppMain.h"
#include "screens/Main.h"
#include "screens/loading.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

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

} // namespace

int main(int argc, char **argv) {
    const double atMain = sinceProcessStart();
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUORVANE_BINARY_DIR "/bin");
    const bool floorOnly = argc > 2 && qstrcmp(argv[2], "--floor") == 0;
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    TKelv::SetProgramFolder(folder);
    qv::flash::setRuffleFolder(TKelv::ProgramFolder() + QStringLiteral("ruffle/"));
    if (floorOnly) {
        qv::flash::FlashProbe();
        std::printf("floor: process start -> engine up  %8.1f ms (the engine's own first start)\n",
                    sinceProcessStart());
        return 0;
    }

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
            }
            movieRunning = sinceProcessStart();
            app.terminate();
        }
    });
    poll.start(2);
    RunProgram(app);

    std::printf("process start -> main()            %8.1f ms\n", atMain);
    std::printf("process start -> splash created    %8.1f ms (engine probe and title before it)\n",
                splashCreated);
    std::printf("process start -> windows created   %8.1f ms\n", windowsCreated);
    std::printf("process start -> main window shown %8.1f ms (splash fixed at 3000 ms from its creation)\n",
                mainShown);
    std::printf("main window shown -> movie running %8.1f ms\n", movieRunning - mainShown);
    std::printf("process start -> main movie running %7.1f ms\n", movieRunning);
    const double work = movieRunning - 3000.0;
    std::printf("work beside the splash's 3000 ms   %8.1f ms (goal under 1000 ms)\n", work);
    std::fflush(stdout);
    // The floor runs afterwards, in a process of its own, so it starts as cold as the program did.
    QProcess floorRun;
    floorRun.start(QString::fromLocal8Bit(argv[0]), {folder, QStringLiteral("--floor")});
    floorRun.waitForFinished(60000);
    std::printf("%s", floorRun.readAllStandardOutput().constData());
    return 0;
}
