#pragma once

#include <QMap>
#include <QString>

namespace bench {

// This process and all its descendants (the web engine's helper processes), read from /proc.
// Proportional set size in KB: pages shared between the processes count once in the sum.
long treePssKb();
long treeRssKb();
// The engine frees what it dropped in its own time: the median of five readings of treePssKb() 300 ms
// apart, once the screen has stood for quietMs.
long settledTreePssKb(int quietMs);
// The same Pss per process kind ("program", or the web engine's --type), for telling where memory goes.
QMap<QString, long> treePssKbByKind();
// CPU time used so far (user + system), in seconds.
double treeCpuSeconds();
// CPU seconds so far per thread, keyed "process kind/thread name" (the web engine's processes by their
// --type, threads of one name summed); for telling where an idle cost goes.
QMap<QString, double> treeThreadCpuSeconds();

} // namespace bench
