#pragma once

#include <QString>

#include <exception>

namespace qv::testing {

// The text of the error a call raises, or "<no error>" when it raises none.
template <typename Call> QString errorOf(Call &&call) {
    try {
        call();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace qv::testing
