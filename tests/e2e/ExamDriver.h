#pragma once

// What the exam end-to-end tests need besides E2eSupport.h: a candidate's road as a list of steps, what the
// exams left in the bank, and where the sample's cell tasks lie.
#include "platform/ui/Application.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/Chapter.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/scoreCount.h"
#include "screens/viewModel.h"
#include "tests/e2e/E2eSupport.h"
#include "tools/sample/SampleContent.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

namespace e2e {

// A candidate's road: steps polled every 100 ms, each until it says it is done. A step that has not
// finished within its limit stops the road; so does the end. Either way the program is told to end. The
// limit is generous: on a loaded machine one movie call may wait a minute for its page.
class Road {
public:
    using Step = std::function<bool()>;

    Road &then(const QString &name, Step step, int limitMs = 150000) {
        m_steps.push_back({name, std::move(step), limitMs});
        return *this;
    }

    void start() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.setSingleShot(true);
        m_timer.start(100);
    }

    bool finished() const { return m_next == m_steps.size() && m_stoppedAt.isEmpty(); }
    // The step that ran out of time; empty when none did.
    QString stoppedAt() const { return m_stoppedAt; }
    // The step being polled, or the last one.
    QString current() const {
        return m_steps.empty() ? QString() : m_steps.at(std::min(m_next, m_steps.size() - 1)).name;
    }

private:
    struct Entry {
        QString name;
        Step step;
        int limitMs;
    };

    void poll() {
        if (m_next < m_steps.size()) {
            if (!m_clock.isValid())
                m_clock.start();
            Entry &entry = m_steps[m_next];
            if (entry.step()) {
                ++m_next;
                m_clock.invalidate();
            } else if (m_clock.elapsed() > entry.limitMs) {
                m_stoppedAt = entry.name;
                m_next = m_steps.size();
            }
        }
        // A movie call that is still waiting for its page when the program is told to end waits out its
        // whole stall limit, so the end is given from the outermost loop only.
        if (m_next < m_steps.size() || (QThread::currentThread()->loopLevel() > 1 && ++m_endWaits < 300))
            m_timer.start(100);
        else
            qv::ui::Application::instance()->terminate();
    }

    std::vector<Entry> m_steps;
    std::size_t m_next = 0;
    QElapsedTimer m_clock;
    QString m_stoppedAt;
    int m_endWaits = 0;
    QTimer m_timer;
};

// The question movie shows this question and answers its functions.
inline bool questionShown(const QString &qid) {
    return ChapterForm->isVisible() && ChapterForm->ShockwaveFlash1->Movie().contains(qid) &&
           answers(ChapterForm->ShockwaveFlash1);
}

// The exam's question screen and window are up with a running movie.
inline bool examShown() {
    return ExamineBForm->isVisible() && ChapterForm->isVisible() && !loginForm->isVisible() &&
           answers(ChapterForm->ShockwaveFlash1);
}

inline bool buttonFlagged(int index, const TCnBitBtnArray &buttons = QuestionButtons) {
    return buttonIs(index, QColor(255, 0, 0), buttons);
}

// The answer-card buttons on the score screen, old and new.
inline int scoreCardButtons() {
    return static_cast<int>(scoreCountForm->findChildren<TCnBitBtn *>(Qt::FindDirectChildrenOnly).size());
}

// Every question whose exam state is not 0, as QID to state.
inline QMap<QString, QString> touchedInExams(const Bank &bank) {
    QMap<QString, QString> states;
    for (const QString &row : bank.column(
             QStringLiteral("select QID || '=' || examRorW from QuesCont where examRorW not in (0, '0')")))
        states.insert(row.section(QLatin1Char('='), 0, 0), row.section(QLatin1Char('='), 1));
    return states;
}

// Where a sample question of the selecting kind wants its click, in the 800x600 movie: its sheet has
// columns of 80 from x 40 and rows of 22 from y 136, and the target cell follows from the question's seed.
// Nothing for the menu and form tasks.
inline std::optional<QPoint> cellTask(const QString &qid) {
    static const qv::sample::SampleContent content = qv::sample::SampleContent::make(QSize(800, 600));
    for (const qv::sample::SampleQuestion &q : content.questions) {
        if (q.qid != qid)
            continue;
        if (q.taskKind != 0)
            return std::nullopt;
        const int col = 1 + (q.seed * 5 + 2) % 8;
        const int row = 1 + (q.seed * 7 + 3) % 13;
        return QPoint(40 + col * 80 + 40, 136 + row * 22 + 11);
    }
    return std::nullopt;
}

// What the exams left in the bank as the test saw them: a question shown gets "1", one carried out "2".
class ExamLedger {
public:
    void shown(const QString &qid) {
        if (!m_doneInPaper.contains(qid))
            m_states[qid] = QStringLiteral("1");
    }
    void completed(const QString &qid) {
        m_states[qid] = QStringLiteral("2");
        m_doneInPaper.insert(qid);
    }
    void newPaper() { m_doneInPaper.clear(); }
    QMap<QString, QString> states() const { return m_states; }
    QStringList unscored() const {
        QStringList qids;
        for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
            if (it.value() == QLatin1String("1"))
                qids << it.key();
        return qids;
    }

private:
    QMap<QString, QString> m_states;
    QSet<QString> m_doneInPaper;
};

} // namespace e2e
