#include "bench/ProcessTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <functional>
#include <unistd.h>

namespace bench {

namespace {

QByteArray readProc(const QString &pid, const char *file) {
    QFile in(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(file)));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The fields after the command name of /proc/<pid>/stat: [0] is the state, [1] the parent.
QList<QByteArray> statFields(const QString &pid) {
    const QByteArray text = readProc(pid, "stat");
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

long fieldKb(const QString &pid, const char *file, const QByteArray &field) {
    for (const QByteArray &line : readProc(pid, file).split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong();
    }
    return 0;
}

template <typename T> T sumTree(const QString &root, const std::function<T(const QString &)> &measure) {
    T total = measure(root);
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1 && fields.at(1) == root.toLatin1())
            total += sumTree<T>(pid, measure);
    }
    return total;
}

QString self() {
    return QString::number(QCoreApplication::applicationPid());
}

} // namespace

long treePssKb() {
    return sumTree<long>(self(), [](const QString &pid) { return fieldKb(pid, "smaps_rollup", "Pss:"); });
}

long treeRssKb() {
    return sumTree<long>(self(), [](const QString &pid) { return fieldKb(pid, "status", "VmRSS:"); });
}

double treeCpuSeconds() {
    const double tick = double(sysconf(_SC_CLK_TCK));
    return sumTree<double>(self(), [tick](const QString &pid) {
        const QList<QByteArray> fields = statFields(pid);
        // utime and stime are fields 14 and 15 of the whole line.
        return fields.size() > 12 ? (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick : 0.0;
    });
}

} // namespace bench
