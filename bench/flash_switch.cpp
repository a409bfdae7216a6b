// Question switching on the real engine: Movie := "xxx.swf", then the next movie, until the new movie answers
// OperationType. Printed beside the cost of a plain player.load() of the same movies in the same run, and the
// program's resident memory (its own and its web engine processes') with the main movie and a question
// loaded.
#include "platform/flash/RuffleEngine.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/os/ProgramFolder.h"
#include "swf/Movies.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kExamMode = QStringLiteral(
    "<invoke name=\"OperationType\" returntype=\"xml\"><arguments><string>3</string></arguments></invoke>");

struct Figures {
    double median = 0, max = 0;
};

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

long fieldKb(const QString &file, const QByteArray &field) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong();
    }
    return 0;
}

long rssKb(const QString &pid) {
    return fieldKb(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}
// Proportional: pages shared between the engine's processes count once in the sum.
long pssKb(const QString &pid) {
    return fieldKb(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
}

// The process and all its descendants (the web engine's helper processes).
long treeKb(const QString &root, long (*measure)(const QString &)) {
    long total = measure(root);
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == root.toLatin1())
            total += treeKb(pid, measure);
    }
    return total;
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 30;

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
        const QString name = QStringLiteral("data\\q%1.swf").arg(i + 1);
        qv::swf::writeQuestionMovie(folder.filePath(QStringLiteral("data/q%1.swf").arg(i + 1)), spec);
        movies << qv::os::programFolder() + name;
    }

    QElapsedTimer start;
    start.start();
    qv::flash::initializeEngine();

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
    QTest::qWait(500);
    const long ownKb = rssKb(QStringLiteral("self"));
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const long rssSumKb = treeKb(pid, rssKb);
    const long pssSumKb = treeKb(pid, pssKb);

    const Figures warm = measure(question, movies, runs);
    qv::flash::RuffleEngine::setShellEnabled(false);
    const Figures plain = measure(question, movies, runs);
    qv::flash::RuffleEngine::setShellEnabled(true);

    std::printf("engine start + main movie + first question: %.0f ms\n", firstMs);
    std::printf(
        "question switch, warm shell (%d runs): median %.1f ms, max %.1f ms (goal: median < 100 ms)\n", runs,
        warm.median, warm.max);
    std::printf("question switch, plain player.load(): median %.1f ms, max %.1f ms\n", plain.median,
                plain.max);
    std::printf("ratio warm / plain (median): %.2f\n", warm.median / plain.median);
    std::printf(
        "resident memory with main movie and one question: program VmRSS %.0f MB; with the web engine's "
        "processes: %.0f MB proportional (Pss), %.0f MB as the sum of their VmRSS (goal < 350 MB)\n",
        ownKb / 1024.0, pssSumKb / 1024.0, rssSumKb / 1024.0);
    return 0;
}
