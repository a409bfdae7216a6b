/*
 * Gives the primary screen's full geometry size, unless a test has fixed a size.
 */
#include "platform/ui/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace qv::ui {

namespace {
QSize &fixedSize() {
    static QSize size;
    return size;
}
} // namespace

QSize Screen::size() {
    if (fixedSize().isValid())
        return fixedSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, such as before the GUI exists, the result is an invalid QSize.
    return screen ? screen->geometry().size() : QSize();
}

void Screen::setSize(const QSize &size) {
    fixedSize() = size;
}

} // namespace qv::ui
