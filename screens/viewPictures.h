#pragma once

#include "platform/Error.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/TImage.h"

#include <QDir>
#include <QPixmap>

namespace qv::view {

// The standard error report, once control returns to the event loop: what the caller does after the display
// still happens, and no box opens in the middle of a movie's load.
inline void reportWhenIdle(const QString &message) {
    QMetaObject::invokeMethod(
        qApp, [message] { qv::ui::Application::reportError(qv::Error(message)); }, Qt::QueuedConnection);
}

// Loads a picture of the installation into an image. One that cannot be loaded leaves the image empty, so no
// picture of an earlier question or layout stays beside the new one, and is reported once control returns to
// the event loop: what the caller does after the display (marking, highlighting, showing the window) still
// happens, and the candidate keeps a screen to act on.
inline void loadPictureOrReport(TImage *image, const QString &path) {
    const QString file = qv::os::programPath(path);
    QPixmap picture;
    if (picture.load(file)) {
        image->setPixmap(picture);
        return;
    }
    image->setPixmap(QPixmap());
    reportWhenIdle(QStringLiteral("无法读取图片文件：") + QDir::toNativeSeparators(file));
}

} // namespace qv::view
