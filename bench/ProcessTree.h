#pragma once

#include <QString>

namespace bench {

// This process and all its descendants (the web engine's helper processes), read from /proc.
// Proportional set size in KB: pages shared between the processes count once in the sum.
long treePssKb();
long treeRssKb();
// CPU time used so far (user + system), in seconds.
double treeCpuSeconds();

} // namespace bench
