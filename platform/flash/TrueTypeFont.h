#pragma once

#include <QByteArray>
#include <QString>

namespace qv::flash {

// The first face of a .ttf or .ttc file, as a standalone TrueType font: the engine reads single fonts only
// and knows a font by the first family name in its name table.
class TrueTypeFont {
public:
    // Throws qv::Error when the bytes are no font or a table lies outside them.
    static TrueTypeFont fromFileBytes(const QByteArray &file);

    const QByteArray &bytes() const { return m_bytes; }
    const QString &family() const { return m_family; }

private:
    QByteArray m_bytes;
    QString m_family;
};

} // namespace qv::flash
