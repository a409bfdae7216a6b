// What large packed question movies leave in the real engine: the resident memory (Pss) of this process and
// its web engine processes after the first question (the floor), after five visits of a good movie whose file
// carries 200 MB after its end (each refused by its file's size), after five visits of a good movie that
// loads a 200 MB file of the folder into a level itself (each refused by the bound it counts against), after
// five visits of a packed movie that unpacks to nearly the largest a movie may be, after five tries of one
// far over it (each refused), after ten large movies shown one after another (the most one player holds), and
// after many switches between ordinary questions, all in one run. The packed movies are written here, a few
// hundred KB each on disk.
//
// Usage: bench_flash_memory [switches, default 200]
#include "bench/ProcessTree.h"
#include "platform/flash/RuffleEngine.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/os/ProgramFolder.h"
#include "swf/Movies.h"
#include "tests/flash/TestMovies.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

const QString kExamMode = QStringLiteral(
    "<invoke name=\"OperationType\" returntype=\"xml\"><arguments><string>3</string></arguments></invoke>");

bool show(TShockwaveFlash &flash, const QString &movie) {
    flash.setMovie(QStringLiteral("xxx.swf"));
    flash.setMovie(movie);
    try {
        flash.CallFunction(kExamMode);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s did not answer: %s\n", qPrintable(movie), error.what());
        return false;
    }
    QTest::qWait(20); // the movie draws, as the candidate would see it
    return true;
}

double settledMb() {
    return bench::settledTreePssKb(1000) / 1024.0;
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    QApplication app(argc, argv);
    const int switches = argc > 1 ? std::max(2, atoi(argv[1])) : 200;

    QTemporaryDir folder;
    qv::os::setProgramFolder(folder.path());
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    QDir(folder.path()).mkpath(QStringLiteral("data"));
    QStringList questions;
    for (int i = 0; i < 2; ++i) {
        qv::swf::QuestionMovieSpec spec;
        spec.title = QStringLiteral("题目 %1").arg(i + 1);
        spec.taskKind = i;
        spec.seed = i;
        const QString path = folder.filePath(QStringLiteral("data/q%1.swf").arg(i + 1));
        qv::swf::writeQuestionMovie(path, spec);
        questions << path;
    }
    constexpr qint64 mb = 1024 * 1024;
    const quint32 largePadding = quint32(qv::flash::RuffleEngine::kMaxMovieBytes - 2 * mb);
    const quint32 hugePadding = quint32(419 * mb);
    const QString large = folder.filePath(QStringLiteral("data/large.swf"));
    const QString huge = folder.filePath(QStringLiteral("data/huge.swf"));
    flashtest::writeFile(large, flashtest::paddedMovie({800, 600, true, true}, largePadding));
    flashtest::writeFile(huge, flashtest::paddedMovie({800, 600, true, true}, hugePadding));
    constexpr int paddedMb = 200;
    const QString padded = folder.filePath(QStringLiteral("data/padded.swf"));
    {
        QFile out(padded);
        const QByteArray megabyte(int(mb), '\0');
        bool written =
            out.open(QIODevice::WriteOnly) && out.write(flashtest::questionMovie({800, 600, true, true})) > 0;
        for (int i = 0; written && i < paddedMb; ++i)
            written = out.write(megabyte) == megabyte.size();
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(padded));
            return 1;
        }
    }

    // A good movie that loads a 200 MB file of the folder into a level itself.
    const QString loaded = folder.filePath(QStringLiteral("data/loaded.bin"));
    const QString loader = folder.filePath(QStringLiteral("data/loader.swf"));
    {
        QFile out(loaded);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(qint64(paddedMb) * mb)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(loaded));
            return 1;
        }
    }
    flashtest::writeFile(
        loader, flashtest::questionMovie(
                    {800, 600, true, true, {QStringLiteral("quorvane://app/files/data/loaded.bin")}}));

    qv::flash::initializeEngine();
    QWidget window;
    window.resize(800, 600);
    TShockwaveFlash flash(&window);
    flash.setGeometry(0, 0, 800, 600);
    flash.setScaleMode(3);
    window.show();
    int refused = 0, paddedRefused = 0, loaderRefused = 0;
    QObject::connect(&flash, &TShockwaveFlash::MovieFailed, [&](const QString &file, const QString &reason) {
        ++(file == padded ? paddedRefused : file == loader ? loaderRefused : refused);
        std::printf("refused %s: %s\n", qPrintable(QFileInfo(file).fileName()), qPrintable(reason));
    });

    if (!show(flash, questions.first()))
        return 1;
    const double floorMb = settledMb();

    // A visit of the padded movie right after the first question: its file alone is beside the floor.
    for (int i = 0; i < 5; ++i) {
        if (!show(flash, padded) || !show(flash, questions.at(i % 2)))
            return 1;
    }
    const double paddedPssMb = settledMb();

    for (int i = 0; i < 5; ++i) {
        if (!show(flash, loader) || !QTest::qWaitFor([&] { return loaderRefused > i; }, 30000) ||
            !show(flash, questions.at(i % 2)))
            return 1;
    }
    const double loaderPssMb = settledMb();

    // A visit: the large movie shown, then the candidate moves on to an ordinary question.
    double peakMb = 0;
    for (int i = 0; i < 5; ++i) {
        if (!show(flash, large) || !show(flash, questions.at(i % 2)))
            return 1;
        peakMb = std::max(peakMb, bench::treePssKb() / 1024.0);
    }
    const double largeMb = settledMb();

    for (int i = 0; i < 5; ++i) {
        flash.setMovie(QStringLiteral("xxx.swf"));
        flash.setMovie(huge);
        QTest::qWait(50);
        if (!show(flash, questions.at(i % 2)))
            return 1;
    }
    const double hugeMb = settledMb();

    // The most one player holds: large movies one after another, until it gives way to a new one.
    for (int i = 0; i < 10; ++i) {
        if (!show(flash, large))
            return 1;
        peakMb = std::max(peakMb, bench::treePssKb() / 1024.0);
    }
    if (!show(flash, questions.first()))
        return 1;
    const double runMb = settledMb();

    for (int i = 0; i < switches; ++i) {
        if (!show(flash, questions.at(i % 2)))
            return 1;
    }
    const double afterMb = settledMb();

    const auto line = [&](const char *what, double value) {
        std::printf("  %-52s %5.0f MB  %+5.0f MB\n", what, value, value - floorMb);
    };
    std::printf("packed movies: %s %lld KB on disk, %lld MB unpacked; %s %lld KB on disk, %lld MB unpacked\n",
                qPrintable(QFileInfo(large).fileName()), QFileInfo(large).size() / 1024, largePadding / mb,
                qPrintable(QFileInfo(huge).fileName()), QFileInfo(huge).size() / 1024, hugePadding / mb);
    std::printf(
        "resident memory, this process and its web engine processes (Pss), beside the first question:\n");
    line("after the first question (the floor)", floorMb);
    line(qPrintable(QStringLiteral("after five visits of a file padded to %1 MB (%2 of 5 refused)")
                        .arg(paddedMb)
                        .arg(paddedRefused)),
         paddedPssMb);
    line(qPrintable(QStringLiteral("after five visits of a movie loading %1 MB itself (%2 of 5 refused)")
                        .arg(paddedMb)
                        .arg(loaderRefused)),
         loaderPssMb);
    line("after five visits of the large movie", largeMb);
    line(qPrintable(QStringLiteral("after five tries of the huge one (%1 of 5 refused)").arg(refused)),
         hugeMb);
    line("after ten large movies one after another", runMb);
    line("highest read while large movies were shown", peakMb);
    line(qPrintable(QStringLiteral("after %1 more question switches").arg(switches)), afterMb);
    std::printf("growth over the %d switches: %+.0f MB (%+.1f %%)\n", switches, afterMb - runMb,
                (afterMb - runMb) * 100 / runMb);
    std::printf(
        "result memory_floor_mb %.1f\nresult memory_large_mb %.1f\nresult memory_peak_mb %.1f\n"
        "result memory_huge_mb %.1f\nresult memory_refused %d\nresult memory_padded_mb %.1f\n"
        "result memory_padded_refused %d\nresult memory_loader_mb %.1f\nresult memory_loader_refused %d\n"
        "result memory_run_mb %.1f\n"
        "result memory_after_mb %.1f\nresult memory_switches %d\n",
        floorMb, largeMb, peakMb, hugeMb, refused, paddedPssMb, paddedRefused, loaderPssMb, loaderRefused,
        runMb, afterMb, switches);
    return refused == 5 && paddedRefused == 5 && loaderRefused == 5 ? 0 : 1;
}
