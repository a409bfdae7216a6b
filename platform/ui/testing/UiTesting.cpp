/*
 * Answers modal message boxes for tests. While answers are queued, a timer polls every 5 ms for
 * the active modal widget. A box is marked with a property once it is taken, so the same box is
 * not answered twice. The front answer is then clicked, or, when it has a whileOpen callback, that
 * callback runs first from a separate zero-delay timer. Every answered box is recorded with its
 * caption, text, icon and the answer actually given.
 */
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

// Icons other than the four mapped ones become None.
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

    void queue(int button, std::function<void()> whileOpen) {
        m_answers.push_back({button, std::move(whileOpen)});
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
        // Waits when no message box is modal, when it is not visible, or when it already took its
        // answer; the next tick tries again.
        if (!box || !box->isVisible() || box->property(AnsweredProperty).toBool())
            return;
        box->setProperty(AnsweredProperty, true);
        Answer next = std::move(m_answers.front());
        m_answers.pop_front();
        // Stopping as soon as the last answer is taken leaves no timer running afterwards.
        if (m_answers.empty())
            m_poll.stop();
        ShownBox shown{box->windowTitle(), box->text(), ourIcon(box->icon()), next.button};
        if (!next.whileOpen) {
            give(box, shown);
            return;
        }
        // From a timer of its own: a timer does not fire again while its handler runs, and the poll must
        // answer the boxes that come up meanwhile. The box stays pending until it is answered.
        ++m_running;
        // The QPointer turns null if whileOpen destroyed the box, which give then handles.
        QTimer::singleShot(0, this, [this, box = QPointer<QMessageBox>(box), shown, next] {
            next.whileOpen();
            --m_running;
            give(box, shown);
        });
    }

    void give(QMessageBox *box, ShownBox shown) {
        // A gone or hidden box, or one without the wanted button, records NoButton; a visible box
        // without the button is rejected so that its loop ends.
        QAbstractButton *button = box && box->isVisible() ? box->button(qtButton(shown.answer)) : nullptr;
        if (!button)
            shown.answer = NoButton;
        m_shown.append(shown);
        if (button)
            button->click();
        else if (box)
            box->reject();
    }

    struct Answer {
        int button;
        std::function<void()> whileOpen;
    };
    std::deque<Answer> m_answers;
    int m_running = 0;
    QList<ShownBox> m_shown;
    QTimer m_poll;
};

Answerer &answerer() {
    // Parented to the application, so the QPointer becomes null and a new answerer is made if that
    // application object was destroyed.
    static QPointer<Answerer> instance;
    if (!instance)
        instance = new Answerer;
    return *instance;
}
} // namespace

void answerNextBox(int button, std::function<void()> whileOpen) {
    answerer().queue(button, std::move(whileOpen));
}

int pendingAnswers() {
    // A box whose whileOpen is still running has left the queue but is still counted through
    // m_running.
    return static_cast<int>(answerer().m_answers.size()) + answerer().m_running;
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

// m_running is left as it is, so a whileOpen still running keeps pendingAnswers above zero.
void reset() {
    answerer().m_answers.clear();
    answerer().m_shown.clear();
    answerer().m_poll.stop();
}

} // namespace qv::ui::testing
