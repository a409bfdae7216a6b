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

// The movie offers no such function: after the engine has waited for it to be registered, for a movie that
// registers its functions once it runs.
class NoFunctionError : public Error {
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

// Why a movie cannot be played (TShockwaveFlash::MovieFailed), and the message that names the file.
inline QString notAMovieReason() {
    return QStringLiteral("文件不完整或不是 Flash 影片");
}
inline QString engineRefusedReason() {
    return QStringLiteral("Flash 引擎无法载入这个影片，文件可能已损坏");
}
inline QString outsideProgramReason() {
    return QStringLiteral("影片不在程序文件夹中");
}
inline QString tooLargeReason(qint64 bytes, qint64 limitBytes) {
    constexpr qint64 mb = 1024 * 1024;
    return QStringLiteral("影片解压后有 %1 MB，超过了 %2 MB 的上限，不予载入")
        .arg((bytes + mb - 1) / mb)
        .arg(limitBytes / mb);
}
inline QString fileTooLargeReason(qint64 bytes, qint64 limitBytes) {
    constexpr qint64 mb = 1024 * 1024;
    return QStringLiteral("影片文件有 %1 MB，超过了 %2 MB 的上限，不予载入")
        .arg((bytes + mb - 1) / mb)
        .arg(limitBytes / mb);
}
inline QString loadsTooLargeReason(qint64 limitBytes) {
    return QStringLiteral("影片连同它自己载入的文件超过了 %1 MB 的上限，不予载入")
        .arg(limitBytes / (1024 * 1024));
}
inline QString noFunctionReason(const QString &function) {
    return QStringLiteral("影片没有提供函数 %1").arg(function);
}
inline QString crashedReason() {
    return QStringLiteral("影片两次使 Flash 引擎停止运行，不再播放");
}
inline QString movieFailedMessage(const QString &file, const QString &reason) {
    return QStringLiteral("无法播放影片 %1：%2").arg(file, reason);
}

} // namespace qv::flash
