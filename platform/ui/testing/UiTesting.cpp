#include "platform/ui/testing/UiTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace qv::ui::testing {

namespace {
const char *const AnsweredProperty = "qvAnswered";

Icon ourIcon(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Information:
        return Icon::Information;
    case QMessageBox::Warning:
        return Icon::Warning;
    case QMessageBox::Critical:
        return Icon::Error;
    case QMessageBox::Question:
        return Icon::Question;
    default:
        break;
    }
    return Icon::None;
}

QMessageBox::StandardButton qtButton(int button) {
    switch (button) {
    case Ok:
        return QMessageBox::Ok;
    case Cancel:
        return QMessageBox::Cancel;
    case Abort:
        return QMessageBox::Abort;
    case Retry:
        return QMessageBox::Retry;
    case Ignore:
        return QMessageBox::Ignore;
    case Yes:
        return QMessageBox::Yes;
    case No:
        return QMessageBox::No;
    default:
        break;
    }
    return QMessageBox::NoButton;
}

class Answerer : public QObject {
public:
    Answerer() : QObject(QApplication::instance()) {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    }

    void queue(int button) {
        m_answers.push_back(button);
        // The first look comes from the loop of whatever runs next, the box's own loop included.
        QTimer::singleShot(0, this, [this] { poll(); });
        m_poll.start();
    }

    void poll() {
        if (m_answers.empty()) {
            m_poll.stop();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property(AnsweredProperty).toBool())
            return;
        box->setProperty(AnsweredProperty, true);
        const int answer = m_answers.front();
        m_answers.pop_front();
        ShownBox shown{box->windowTitle(), box->text(), ourIcon(box->icon()), answer};
        QAbstractButton *button = box->button(qtButton(answer));
        if (!button)
            shown.answer = NoButton;
        m_shown.append(shown);
        if (button)
            button->click();
        else
            box->reject();
        if (m_answers.empty())
            m_poll.stop();
    }

    std::deque<int> m_answers;
    QList<ShownBox> m_shown;
    QTimer m_poll;
};

Answerer &answerer() {
    static QPointer<Answerer> instance;
    if (!instance)
        instance = new Answerer;
    return *instance;
}
} // namespace

void answerNextBox(int button) {
    answerer().queue(button);
}

int pendingAnswers() {
    return static_cast<int>(answerer().m_answers.size());
}

bool waitForAnswers(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (pendingAnswers() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pendingAnswers() == 0;
}

QList<ShownBox> shownBoxes() {
    return answerer().m_shown;
}

ShownBox lastBox() {
    const QList<ShownBox> &shown = answerer().m_shown;
    return shown.isEmpty() ? ShownBox{} : shown.last();
}

void reset() {
    answerer().m_answers.clear();
    answerer().m_shown.clear();
    answerer().m_poll.stop();
}

} // namespace qv::ui::testing
