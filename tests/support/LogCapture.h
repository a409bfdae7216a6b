/*
 * Routes Qt log messages through one static handler while a LogCapture exists: messages of its
 * category are kept in order, and the rest go to the handler that was installed before it. Only
 * one capture is active at a time, held in a function-local static.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace qv::testing {

// Collects what is written to one logging category while it lives; other categories go on as before.
class LogCapture {
public:
    explicit LogCapture(const char *category) : m_category(category) {
        self() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        self() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static LogCapture *&self() {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        LogCapture *capture = self();
        // Categories are matched by string content, not by pointer; a message with no category
        // never matches and falls through to the previous handler.
        if (capture && context.category && qstrcmp(context.category, capture->m_category) == 0) {
            capture->m_lines.append(message);
            return;
        }
        if (capture && capture->m_previous)
            capture->m_previous(type, context, message);
    }

    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace qv::testing
