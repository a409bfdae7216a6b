#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace qv::os {

// Private-profile files: section and key names compared without case; a missing file, section or key
// gives the default; a write creates the file and changes only its key; nothing is cached.
class IniFile {
public:
    enum class Encoding { Gbk, Utf8 };

    explicit IniFile(QString path, Encoding encoding = Encoding::Gbk);

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Replaces the file whole, under a lock that writers in other processes share, keeping every byte of
    // the lines it does not write. Throws qv::Error naming the file when the file cannot be read or
    // written; the old file then stays as it was.
    void writeString(const QString &section, const QString &key, const QString &value) const;

    // The value of the key in content read from such a file; nothing when the section or key is missing.
    std::optional<QString> valueIn(const QByteArray &content, const QString &section,
                                   const QString &key) const;

    const QString &path() const { return m_path; }

private:
    QString decode(const QByteArray &bytes) const;
    QByteArray encode(const QString &text) const;

    QString m_path;
    Encoding m_encoding;
};

} // namespace qv::os
