/*
 * Static helpers of TKelv: an upper-case hex MD5 of GBK-encoded text and a chained form of it, a
 * screen-fit class for two base resolutions and a character-wise split. The rest pass straight
 * through to the platform layer for the program folder, the screen size and killing processes.
 */
#include "engine/Kelv.h"

#include "platform/os/Gbk.h"
#include "platform/os/Processes.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/ScreenSize.h"

#include <QCryptographicHash>

namespace {
struct FitThresholds {
    int minHeight, baseWidth, framedHeight, compactWidth;
};
} // namespace

QString TKelv::Md5Hex(const QString &text) {
    // The text is hashed as its GBK bytes, and the digest is given as 32 upper-case hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(qv::os::toGbk(text), QCryptographicHash::Md5).toHex())
        .toUpper();
}

QString TKelv::Md5Chain(const QString &a, const QString &b, const QString &c) {
    // The inner digest is hex text, so a is joined to 32 upper-case hex characters before the
    // outer hash.
    return Md5Hex(a + Md5Hex(b + c));
}

int TKelv::ScreenFit(int baseResolutionClass) {
    FitThresholds t{};
    if (baseResolutionClass == 1)
        t = {600, 800, 600, 1024};
    else if (baseResolutionClass == 2)
        t = {768, 1024, 900, 1280};
    else
        return FitTooSmall; // no thresholds exist for other classes; their callers never test it

    const QSize screen = qv::os::screenSize();
    const int h = screen.height();
    const int w = screen.width();

    // With class 2 at 1280x1024, h = 1024 reaches 900 and gives FitFramed. At 1366x768, h equals
    // 768 and w exceeds 1024, giving FitCompact. At 1024x800, h lies between 768 and 900 and w is
    // under 1280, giving FitFullScreen.
    if (h < t.minHeight)
        return FitTooSmall;
    if (h == t.minHeight) {
        if (w == t.baseWidth)
            return FitFullScreen;
        return w > t.baseWidth ? FitCompact : FitTooSmall;
    }
    if (h >= t.framedHeight)
        return FitFramed;
    return w >= t.compactWidth ? FitCompact : FitFullScreen;
}

QString TKelv::ProgramFolder() {
    return qv::os::programFolder();
}

QStringList TKelv::Split(const QString &text, const QString &separator) {
    QStringList pieces;
    if (separator.isEmpty()) {
        pieces.append(text);
        return pieces;
    }
    QString rest = text;
    qsizetype p;
    // By characters, not by code-page-936 bytes: a byte search would cut a double-byte character whose
    // second byte is "|".
    while ((p = rest.indexOf(separator.at(0))) >= 0) {
        pieces.append(rest.left(p));
        rest.remove(0, p + 1);
    }
    pieces.append(rest);
    return pieces;
}

void TKelv::KillProcessByExe(const QString &exeName) {
    qv::os::killProcessesByExe(exeName);
}

void TKelv::SetScreenSizeSource(std::function<QSize()> source) {
    qv::os::setScreenSizeSource(std::move(source));
}
void TKelv::SetScreenSize(const QSize &size) {
    qv::os::setScreenSize(size);
}
void TKelv::SetProgramFolder(const QString &folder) {
    qv::os::setProgramFolder(folder);
}
