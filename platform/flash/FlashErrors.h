#pragma once

#include "platform/Error.h"

#include <QString>

namespace qv::flash {

// The Flash engine is not installed or cannot start; the program body tells this apart from every other
// error at start-up.
class EngineMissingError : public Error {
public:
    using Error::Error;
};

// The texts of the errors a failing movie call reports.
inline QString noMovieMessage(const QString &function) {
    return QStringLiteral("Flash 调用失败：没有载入影片，无法调用 %1").arg(function);
}
inline QString noFunctionMessage(const QString &function) {
    return QStringLiteral("Flash 调用失败：影片没有提供函数 %1").arg(function);
}
inline QString noAnswerMessage(const QString &function) {
    return QStringLiteral("Flash 调用失败：影片没有响应（%1）").arg(function);
}
inline QString endingMessage(const QString &function) {
    return QStringLiteral("Flash 调用失败：程序正在退出（%1）").arg(function);
}
inline QString noVariableMessage(const QString &name) {
    return QStringLiteral("Flash 读取变量失败：%1").arg(name);
}

} // namespace qv::flash
