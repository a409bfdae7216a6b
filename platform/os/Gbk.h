#pragma once

#include <QByteArray>
#include <QString>

namespace qv::os {

// Code page 936 bytes of a text; a character the code page lacks becomes "?".
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

} // namespace qv::os
