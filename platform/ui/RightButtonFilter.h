#pragma once

#include <functional>

namespace qv::ui {

// One application-wide filter swallows right-button presses and releases and context-menu events for every
// window, the movie views' render widgets included, so no movie shows its context menu. Right double-clicks
// pass. Installing it again changes nothing.
void installRightButtonFilter();
bool isRightButtonFilterInstalled();

// Called after every swallowed press or release; what it raises is ignored.
void setRightButtonHook(std::function<void()> hook);

} // namespace qv::ui
