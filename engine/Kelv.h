#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

enum TScreenFit { FitTooSmall = 0, FitFramed = 1, FitCompact = 2, FitFullScreen = 3 };

// Stateless helpers shared by the subsystems.
class TKelv {
public:
    TKelv() = delete;

    static QString Md5Hex(const QString &text);
    static QString Md5Chain(const QString &a, const QString &b, const QString &c);
    static int ScreenFit(int baseResolutionClass);
    // The folder of the running executable, ending with "/".
    static QString ProgramFolder();
    static QStringList Split(const QString &text, const QString &separator);
    static void KillProcessByExe(const QString &exeName);

    // Seams: the window layer supplies the primary screen's size; tests may fix a size or a folder.
    static void SetScreenSizeSource(std::function<QSize()> source);
    static void SetScreenSize(const QSize &size);        // an invalid size returns to the source
    static void SetProgramFolder(const QString &folder); // empty returns to the executable's folder
};
