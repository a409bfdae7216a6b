/*
 * Answers screenSize from a fixed test size when one is set, and from the window layer's source
 * function otherwise.
 */
#include "platform/os/ScreenSize.h"

namespace qv::os {

namespace {
std::function<QSize()> &source() {
    static std::function<QSize()> function;
    return function;
}
QSize &fixedSize() {
    static QSize size;
    return size;
}
} // namespace

QSize screenSize() {
    // A valid fixed size wins over the source.
    if (fixedSize().isValid())
        return fixedSize();
    // With no source set, the result is an invalid QSize.
    return source() ? source()() : QSize();
}

void setScreenSizeSource(std::function<QSize()> function) {
    source() = std::move(function);
}

void setScreenSize(const QSize &size) {
    fixedSize() = size;
}

} // namespace qv::os
