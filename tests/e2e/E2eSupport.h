#pragma once

// What the end-to-end tests do alike: write a fresh sample installation, click into a real movie, and ask
// whether a movie has come up.
#include "platform/flash/ShockwaveFlash.h"
#include "screens/Main.h"
#include "screens/viewModel.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <string>

namespace e2e {

// Writes a sample installation into dir/program; an empty text when that worked, else the maker's errors.
inline std::string writeSample(const QTemporaryDir &dir) {
    QProcess maker;
    maker.start(QStringLiteral(QUORVANE_BINARY_DIR "/bin/quorvane-sample"),
                {QStringLiteral("--signing-key"), dir.filePath(QStringLiteral("signing.key")),
                 dir.filePath(QStringLiteral("program"))});
    if (!maker.waitForFinished(120000))
        return "the sample maker did not finish";
    if (maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0)
        return "the sample maker failed: " + maker.readAllStandardError().toStdString();
    return {};
}

// A press and release at a point of the movie's page, as the mouse gives them.
inline void click(TShockwaveFlash *movie, QPoint at) {
    QWidget *target = movie;
    while (target->focusProxy())
        target = target->focusProxy();
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::qWait(40);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// Whether the movie's functions answer: it has run its first frame.
inline bool answers(TShockwaveFlash *movie) {
    try {
        movie->CallFunction(Tview::Request(QStringLiteral("OperationType"), QStringLiteral("0")));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Whether the main movie runs: its variable can be read.
inline bool menuRunning() {
    try {
        return MainForm->ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion")) == QLatin1String("0");
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace e2e
