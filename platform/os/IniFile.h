#pragma once

#include <QString>

namespace qv::os {

// Private-profile files: section and key names compared without case; a missing file, section or key
// gives the default; a write creates the file and changes only its key; nothing is cached.
class IniFile {
public:
    enum class Encoding { Gbk, Utf8 };

    explicit IniFile(QString path, Encoding encoding = Encoding::Gbk);

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Throws qv::Error when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value) const;

    const QString &path() const { return m_path; }

private:
    QString decode(const QByteArray &bytes) const;
    QByteArray encode(const QString &text) const;

    QString m_path;
    Encoding m_encoding;
};

} // namespace qv::os
