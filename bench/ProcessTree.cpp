/*
 * Walks /proc from this process down through each process whose stat names it as parent, and sums
 * memory or CPU figures read from each one's files. statFields gives the state and parent of a
 * process; sumTree, addPss and addThreads each list all of /proc again at every level to find
 * children, so one reading costs roughly the tree's process count times the machine's. The
 * per-kind figures key their sums by processKind. A process that exits mid-walk gives empty files
 * and counts as zero.
 */
#include "bench/ProcessTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTest>
#include <algorithm>
#include <functional>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

// Gives empty bytes when the file cannot be opened, for example when the process has just exited,
// so callers see zero rather than an error.
QByteArray readProc(const QString &pid, const char *file) {
    QFile in(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(file)));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The fields after the command name of /proc/<pid>/stat: [0] is the state, [1] the parent.
QList<QByteArray> statFields(const QString &pid) {
    // The command name in parentheses may hold spaces or a ')' of its own, so the split starts two
    // characters past the last ')'. For example, "123 (a b) S 1 …" gives ["S", "1", …].
    const QByteArray text = readProc(pid, "stat");
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// Takes the first line that starts with field, such as "Pss:    5120 kB", and returns the first
// number after it, 5120. It returns 0 when the line or the file is missing.
long fieldKb(const QString &pid, const char *file, const QByteArray &field) {
    for (const QByteArray &line : readProc(pid, file).split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Depth first: it measures root, then recurses into each /proc entry whose parent field equals
// root.
template <typename T> T sumTree(const QString &root, const std::function<T(const QString &)> &measure) {
    T total = measure(root);
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1 && fields.at(1) == root.toLatin1())
            total += sumTree<T>(pid, measure);
    }
    return total;
}

// Index 0 here is the line's third field, hence indexes 11 and 12. The tick rate from sysconf
// turns them into seconds: 300 ticks at 100 per second is 3 s.
double cpuSeconds(const QList<QByteArray> &fields) {
    static const double tick = double(sysconf(_SC_CLK_TCK));
    // utime and stime are fields 14 and 15 of the whole line.
    return fields.size() > 12 ? (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick : 0.0;
}

// cmdline holds NUL-separated arguments. "--type=renderer" gives "renderer". Without a --type,
// this process is "program" and any other process is named by its first argument.
QString processKind(const QString &pid) {
    const QList<QByteArray> args = readProc(pid, "cmdline").split('\0');
    for (const QByteArray &arg : args) {
        if (arg.startsWith("--type="))
            return QString::fromLatin1(arg.mid(7));
    }
    return pid == QString::number(QCoreApplication::applicationPid()) ? QStringLiteral("program")
                                                                      : QString::fromLatin1(args.value(0));
}

// Like sumTree, but each process's Pss is added under its kind, so two processes of one kind sum
// into one entry.
void addPss(const QString &pid, QMap<QString, long> &into) {
    into[processKind(pid)] += fieldKb(pid, "smaps_rollup", "Pss:");
    for (const QString &child : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QList<QByteArray> fields = statFields(child);
        if (fields.size() > 1 && fields.at(1) == pid.toLatin1())
            addPss(child, into);
    }
}

void addThreads(const QString &pid, QMap<QString, double> &into) {
    const QString kind = processKind(pid);
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    // Each thread has its own stat under task/, with its own name in parentheses and its own CPU
    // ticks. Threads of one name and kind add into the same key.
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile in(tasks + QLatin1Char('/') + tid + QStringLiteral("/stat"));
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = in.readAll();
        const int open = text.indexOf('('), close = text.lastIndexOf(')');
        const QString name = QString::fromLatin1(text.mid(open + 1, close - open - 1));
        // The text after ") " has the same layout statFields gives, so the indexes in cpuSeconds
        // apply.
        into[kind + QLatin1Char('/') + name] += cpuSeconds(text.mid(close + 2).split(' '));
    }
    for (const QString &child : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QList<QByteArray> fields = statFields(child);
        if (fields.size() > 1 && fields.at(1) == pid.toLatin1())
            addThreads(child, into);
    }
}

QString self() {
    return QString::number(QCoreApplication::applicationPid());
}

} // namespace

long treePssKb() {
    return sumTree<long>(self(), [](const QString &pid) { return fieldKb(pid, "smaps_rollup", "Pss:"); });
}

// VmRSS counts shared pages again in every process, so this sum can exceed what the Pss sum gives
// for the same tree.
long treeRssKb() {
    return sumTree<long>(self(), [](const QString &pid) { return fieldKb(pid, "status", "VmRSS:"); });
}

QMap<QString, long> treePssKbByKind() {
    QMap<QString, long> kinds;
    addPss(self(), kinds);
    return kinds;
}

double treeCpuSeconds() {
    return sumTree<double>(self(), [](const QString &pid) { return cpuSeconds(statFields(pid)); });
}

QMap<QString, double> treeThreadCpuSeconds() {
    QMap<QString, double> threads;
    addThreads(self(), threads);
    return threads;
}

// Waits quietMs once, then takes five readings 300 ms apart and returns the middle one after
// sorting (index 2), so one reading taken mid-collection does not decide the figure.
long settledTreePssKb(int quietMs) {
    std::vector<long> kb;
    QTest::qWait(quietMs);
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(300);
        kb.push_back(treePssKb());
    }
    std::sort(kb.begin(), kb.end());
    return kb[kb.size() / 2];
}

} // namespace bench
