/*
 * Reads and writes single key=value entries of an INI file stored in UTF-8 or code page 936,
 * matching section and key case-insensitively. Both paths split the raw bytes into lines that keep
 * their own line ends, and decode a line only to recognise headers and keys, so every other line
 * is written back byte for byte. readString searches without a lock and falls back to the default
 * value. writeString holds the FileLock across its read, its edit and the replaceFile, so writers
 * in separate processes each see the other's change.
 */
#include "platform/os/IniFile.h"

#include "platform/Error.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Gbk.h"

#include <QFile>
#include <QList>

namespace qv::os {

namespace {
// Takes the text between '[' and the first ']', trimmed, and ignores anything after the ']'. For
// example, "[ net ] ; x" gives "net".
QString sectionName(const QString &line) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']')))
        return t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
    return {};
}

bool isSection(const QString &line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'));
}

// The key of a "key=value" line, or an empty text for other lines.
QString keyOf(const QString &line) {
    // Lines that start with ';' or '#', and lines with no key before '=' (eq of 0 or -1), give an
    // empty key and so never match.
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq > 0 ? t.left(eq).trimmed() : QString();
}

QString valueOf(const QString &line) {
    // Removes one pair of matching quotes around the value, so key = "a b" gives a b.
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

// A line as it stands in the file: its bytes and its line end ("\r\n", "\n", or none on a last line).
// Lines are decoded one by one and only to compare names, so bytes the code page lacks survive a write.
struct Line {
    QByteArray text;
    QByteArray end;
};

// A final line with no newline is kept with an empty end, and empty input gives no lines. A '\r'
// that is not right before '\n' stays part of the text.
QList<Line> splitLines(const QByteArray &bytes) {
    QList<Line> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', from);
        if (newline < 0) {
            lines.append({bytes.mid(from), {}});
            break;
        }
        qsizetype textEnd = newline;
        if (textEnd > from && bytes.at(textEnd - 1) == '\r')
            --textEnd;
        lines.append({bytes.mid(from, textEnd - from), bytes.mid(textEnd, newline + 1 - textEnd)});
        from = newline + 1;
    }
    return lines;
}
} // namespace

IniFile::IniFile(QString path, Encoding encoding) : m_path(std::move(path)), m_encoding(encoding) {}

QString IniFile::decode(const QByteArray &bytes) const {
    return m_encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : fromGbk(bytes);
}

QByteArray IniFile::encode(const QString &text) const {
    return m_encoding == Encoding::Utf8 ? text.toUtf8() : toGbk(text);
}

std::optional<QString> IniFile::valueIn(const QByteArray &content, const QString &section,
                                        const QString &key) const {
    bool inSection = false;
    // Each header resets inSection, so a key in another section never matches, and a repeated
    // section name is searched again. The first match wins.
    for (const Line &raw : splitLines(content)) {
        const QString line = decode(raw.text);
        if (isSection(line)) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && !keyOf(line).isEmpty() && keyOf(line).compare(key, Qt::CaseInsensitive) == 0)
            return valueOf(line);
    }
    return std::nullopt;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    return valueIn(file.readAll(), section, key).value_or(defaultValue);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) const {
    // The lock spans the read too: a change made by another process between our read and our replace
    // would be lost.
    const FileLock lock(m_path);
    QByteArray old;
    QString reason;
    // A missing file is written as a new one; only an existing file that cannot be read aborts the
    // call, before anything changes.
    if (!readWholeFile(m_path, old, reason) && !reason.isEmpty())
        throw Error(QStringLiteral("无法读取文件 %1，未写入：%2").arg(m_path, reason));

    QList<Line> lines = splitLines(old);
    // New lines copy the first line's ending, or use "\r\n" when the file is empty or has one line
    // with no ending.
    const QByteArray newline =
        lines.isEmpty() || lines.first().end.isEmpty() ? QByteArrayLiteral("\r\n") : lines.first().end;
    const QByteArray entry = encode(key + QLatin1Char('=') + value);
    qsizetype sectionAt = -1;
    qsizetype sectionEnd = -1;
    bool written = false;
    // Only the first section with the wanted name is edited, because the scan stops at the next
    // header. A key that is found has its text replaced and keeps its old line end.
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        const QString line = decode(lines.at(i).text);
        if (isSection(line)) {
            if (sectionAt >= 0) {
                sectionEnd = i;
                break;
            }
            if (sectionName(line).compare(section, Qt::CaseInsensitive) == 0)
                sectionAt = i;
            continue;
        }
        if (sectionAt >= 0 && !keyOf(line).isEmpty() && keyOf(line).compare(key, Qt::CaseInsensitive) == 0) {
            lines[i].text = entry;
            written = true;
        }
    }
    if (!written) {
        qsizetype at = lines.size();
        if (sectionAt >= 0) {
            // Example: for "[a]", "x=1", a blank line and "[b]", sectionEnd is the "[b]" line. The
            // blank line is stepped over, so "y=2" lands right after "x=1".
            at = sectionEnd < 0 ? lines.size() : sectionEnd;
            // Keep blank lines that separate the section from the next one after the new key.
            while (at > sectionAt + 1 && lines.at(at - 1).text.trimmed().isEmpty())
                --at;
        }
        // A last line without an ending gets one here; otherwise the appended line would run on
        // from it.
        if (at == lines.size() && !lines.isEmpty() && lines.last().end.isEmpty())
            lines.last().end = newline;
        // A missing section is added at the end of the file, as a header followed by the entry.
        if (sectionAt < 0)
            lines.insert(at++, {encode(QLatin1Char('[') + section + QLatin1Char(']')), newline});
        lines.insert(at, {entry, newline});
    }

    QByteArray bytes;
    bytes.reserve(old.size() + entry.size() + 16);
    for (const Line &line : lines)
        bytes += line.text + line.end;
    replaceFile(m_path, bytes);
}

} // namespace qv::os
