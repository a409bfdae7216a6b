#pragma once

#include "platform/Error.h"

namespace qv::data {

// An error of the bank engine; the text is SQLite's own where it has one.
class DataError : public Error {
public:
    explicit DataError(QString message, int code = 0) : Error(std::move(message)), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// Raised when a field is taken by a name the current result does not have.
class FieldNotFoundError : public DataError {
public:
    explicit FieldNotFoundError(const QString &name)
        : DataError(QStringLiteral("Field '%1' not found").arg(name)) {}
};

} // namespace qv::data
