#pragma once

#include <QApplication>
#include <QString>
#include <exception>

namespace qv::ui {

// The application object: its title, the request to terminate, and the standard error report for every
// exception that escapes an event handler, a timer tick or a queued call.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    static Application *instance();

    // The title is the text of the program's taskbar button: every window the candidate sees carries it.
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // The title of the running application object; empty when there is none.
    static QString currentTitle();

    // Asks the message loop to end once control returns to it; a loop that has not started yet ends at once.
    void terminate();
    bool isTerminated() const { return m_terminated; }

    bool notify(QObject *receiver, QEvent *event) override;

    // The standard error report: the error's text under the application title, the error icon, OK.
    static void reportError(const std::exception &error);

private:
    QString m_title;
    bool m_terminated = false;
};

} // namespace qv::ui
