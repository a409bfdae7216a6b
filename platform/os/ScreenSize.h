#pragma once

#include <QSize>

#include <functional>

namespace qv::os {

// The primary screen's size as the window layer reports it, read at every call; invalid before it is known.
QSize screenSize();
// The window layer supplies the size; an empty source forgets it.
void setScreenSizeSource(std::function<QSize()> source);
// Tests fix a size; an invalid size returns to the source.
void setScreenSize(const QSize &size);

} // namespace qv::os
