#pragma once

// What the benches do alike: medians, letting the screens settle, the printed lines the bench script reads,
// and the installations they run on.
#include "engine/InstallationSettings.h"
#include "tests/support/TestBank.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

inline double median(std::vector<double> v, double whenEmpty = 0) {
    if (v.empty())
        return whenEmpty;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Lets the layout and the first paint of a screen happen.
inline void pump() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A figure beside its floor and target, and the "result" lines scripts/bench.sh reads.
inline void report(const char *key, const char *what, double ms, double floorMs, double targetMs) {
    if (floorMs > 0)
        std::printf("%-44s median %8.2f ms   floor %8.2f ms   ratio %6.2f   target < %.0f ms: %s\n", what, ms,
                    floorMs, ms / floorMs, targetMs, ms < targetMs ? "met" : "MISSED");
    else
        std::printf("%-44s median %8.2f ms   target < %.0f ms: %s\n", what, ms, targetMs,
                    ms < targetMs ? "met" : "MISSED");
    std::printf("result %s_ms %.3f\nresult %s_floor_ms %.3f\n", key, ms, key, floorMs);
}

// Writes the sample installation into dir/program; returns that folder, or an empty text when it failed.
inline QString writeSample(const QTemporaryDir &dir) {
    QProcess maker;
    maker.start(QStringLiteral(QUORVANE_BINARY_DIR "/bin/quorvane-sample"),
                {QStringLiteral("--signing-key"), dir.filePath(QStringLiteral("signing.key")),
                 dir.filePath(QStringLiteral("program"))});
    if (!maker.waitForFinished(120000) || maker.exitStatus() != QProcess::NormalExit ||
        maker.exitCode() != 0) {
        std::fprintf(stderr, "the sample installation could not be made\n");
        return {};
    }
    return dir.filePath(QStringLiteral("program"));
}

// An installation for the scripted engine: its settings, a test bank made of the statements, and the login
// picture, with a main movie and a question movie "q.swf".
inline void writeScriptedInstallation(const QString &folder, const QString &bankSql) {
    QDir(folder).mkpath(QStringLiteral("data"));
    InstallationSettings settings;
    settings.bankKey = qv::testing::TestKey;
    settings.appTitle = QStringLiteral("Quorvane");
    settings.writeTo(QDir(folder).filePath(InstallationSettings::fileName()));
    qv::testing::writeBank(QDir(folder).filePath(QStringLiteral("eQuorDB.db")), qv::testing::TestKey,
                           bankSql);
    QImage splash(505, 280, QImage::Format_RGB32);
    splash.fill(Qt::darkBlue);
    splash.save(QDir(folder).filePath(QStringLiteral("data/login.png")), "PNG");
    // The scripted engine plays nothing, but a movie file that is missing is reported.
    for (const char *name : {"data/main.swf", "data/q.swf"}) {
        QFile movie(QDir(folder).filePath(QLatin1String(name)));
        if (!movie.open(QIODevice::WriteOnly) || movie.write("FWS\x08") != 4)
            std::abort();
    }
}

} // namespace bench
