/*
 * Helpers shared by the tool windows: mapping keys to virtual-key codes, restoring windows and
 * dropping a tool window's owner, building picture buttons, and refusing closes the desktop sends.
 */
#include "platform/ui/ToolWindow.h"

#include <QCloseEvent>

#include "platform/ui/TBitmapButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

namespace qv::ui {

int virtualKey(const QKeyEvent *event) {
    const int key = event->key();
    // F1 maps to 112, so F4 gives 112 + 3 = 115, the header's VkF4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    // Qt's codes for digits and letters equal their upper-case character codes and are passed
    // through unchanged.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    return 0;
}

void keepFront(QWidget *toolWindow) {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    // A window that has no native handle yet has no owner to drop.
    if (QWindow *handle = toolWindow->windowHandle())
        handle->setTransientParent(nullptr);
}

TBitmapButton *pictureButton(QWidget *parent, const char *name, const char *strip, const QRect &bounds) {
    auto *button = new TBitmapButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setBitmap(QPixmap(QLatin1String(strip)));
    button->setGeometry(bounds);
    return button;
}

bool refuseDesktopClose(QCloseEvent *event) {
    // A close from the program's own close() call is not spontaneous and is let through.
    if (!event->spontaneous())
        return false;
    event->ignore();
    return true;
}

} // namespace qv::ui
