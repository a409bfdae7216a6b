#include "platform/os/IniFile.h"

#include "platform/Error.h"
#include "platform/os/Gbk.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace qv::os {

namespace {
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
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq > 0 ? t.left(eq).trimmed() : QString();
}

QString valueOf(const QString &line) {
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}
} // namespace

IniFile::IniFile(QString path, Encoding encoding) : m_path(std::move(path)), m_encoding(encoding) {}

QString IniFile::decode(const QByteArray &bytes) const {
    return m_encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : fromGbk(bytes);
}

QByteArray IniFile::encode(const QString &text) const {
    return m_encoding == Encoding::Utf8 ? text.toUtf8() : toGbk(text);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    const QStringList lines = decode(file.readAll()).split(QLatin1Char('\n'));
    bool inSection = false;
    for (const QString &raw : lines) {
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (isSection(line)) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && keyOf(line).compare(key, Qt::CaseInsensitive) == 0 && !keyOf(line).isEmpty())
            return valueOf(line);
    }
    return defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) const {
    QStringList lines;
    {
        QFile file(m_path);
        if (file.exists() && file.open(QIODevice::ReadOnly)) {
            QString text = decode(file.readAll());
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            lines = text.split(QLatin1Char('\n'));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
        }
    }
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype sectionAt = -1;
    qsizetype sectionEnd = -1;
    bool written = false;
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        if (isSection(lines.at(i))) {
            if (sectionAt >= 0) {
                sectionEnd = i;
                break;
            }
            if (sectionName(lines.at(i)).compare(section, Qt::CaseInsensitive) == 0)
                sectionAt = i;
            continue;
        }
        if (sectionAt >= 0 && !keyOf(lines.at(i)).isEmpty() &&
            keyOf(lines.at(i)).compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = entry;
            written = true;
        }
    }
    if (!written) {
        if (sectionAt < 0) {
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        } else {
            if (sectionEnd < 0)
                sectionEnd = lines.size();
            // Keep blank lines that separate the section from the next one after the new key.
            qsizetype at = sectionEnd;
            while (at > sectionAt + 1 && lines.at(at - 1).trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }

    QSaveFile out(m_path);
    out.setDirectWriteFallback(true);
    QByteArray bytes = encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Error(QStringLiteral("Unable to write to %1: %2").arg(m_path, out.errorString()));
}

} // namespace qv::os
