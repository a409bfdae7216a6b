#pragma once

#include "tools/sample/SampleContent.h"

#include <QByteArray>
#include <QString>

namespace qv::sample {

// Writes a new encrypted bank at path (which must not exist yet) holding the content. Throws qv::Error.
void writeBank(const QString &path, const QByteArray &key, int resolutionClass, const SampleContent &content);

} // namespace qv::sample
