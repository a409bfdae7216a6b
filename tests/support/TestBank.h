#pragma once

#include <QString>

namespace qv::testing {

// Writes an encrypted bank at path with the key, running the statements of sql. Throws on failure.
void writeBank(const QString &path, const QString &key, const QString &sql);

// A small bank of a sample subject: 4 chapters (chapter 3 holds 5 questions whose priorities are not in QID
// order), two exam rooms, type TID = tid.
QString sampleBankSql(int tid = 1);

inline const QString TestKey = QStringLiteral("k3Y-for-tests-0123456789abcdef"); // 30 characters

} // namespace qv::testing
