#pragma once

// What the end-to-end tests do alike: write a fresh sample installation, click into a real movie, ask
// whether a movie has come up, read the bank as another program would, and drive the running program
// through its steps in turn.
#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TCnBitBtn.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/Main.h"
#include "screens/viewModel.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Writes a sample installation into dir/program; an empty text when that worked, else the maker's errors.
inline std::string writeSample(const QTemporaryDir &dir) {
    QProcess maker;
    maker.start(QStringLiteral(QUORVANE_BINARY_DIR "/bin/quorvane-sample"),
                {QStringLiteral("--signing-key"), dir.filePath(QStringLiteral("signing.key")),
                 dir.filePath(QStringLiteral("program"))});
    if (!maker.waitForFinished(120000))
        return "the sample maker did not finish";
    if (maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0)
        return "the sample maker failed: " + maker.readAllStandardError().toStdString();
    return {};
}

// Points the program at the installation's folder and at the engine, on a screen of the given size.
inline void useInstallation(const QString &program, QSize screen = QSize(1280, 1024)) {
    TKelv::SetProgramFolder(program);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(screen);
    qv::ui::testing::reset();
}

// A press and release at a point of the movie's page, as the mouse gives them.
inline void click(TShockwaveFlash *movie, QPoint at) {
    QWidget *target = movie;
    while (target->focusProxy())
        target = target->focusProxy();
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::qWait(40);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// A click on a button of a window, as a candidate can give it: only on a button that is shown and enabled.
inline bool press(QAbstractButton *button) {
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Whether the movie's functions answer: it has run its first frame.
inline bool answers(TShockwaveFlash *movie) {
    try {
        movie->CallFunction(Tview::Request(QStringLiteral("OperationType"), QStringLiteral("0")));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Whether the main movie runs: its variable can be read.
inline bool menuRunning() {
    try {
        return MainForm->ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion")) == QLatin1String("0");
    } catch (const std::exception &) {
        return false;
    }
}

// Whether the question screen shows the question's movie and the movie runs.
inline bool questionUp(const QString &qid) {
    return ChapterForm && ChapterForm->isVisible() && Ctl && Ctl->FQids.value(Ctl->FPos - 1) == qid &&
           ChapterForm->ShockwaveFlash1->Movie().contains(qid) && answers(ChapterForm->ShockwaveFlash1);
}

// The bank of an installation through a connection of its own, not the program's: what it reads is what
// was written to the file.
class Bank {
public:
    explicit Bank(const QString &program) {
        m_connection.setDatabase(program + QStringLiteral("/eQuorDB.db"));
        m_connection.setEncryptionKey(
            InstallationSettings::readFrom(program + QStringLiteral("/installation.ini")).bankKey);
    }
    // The first column of every row.
    QStringList column(const QString &sql) {
        qv::data::Query query(m_connection);
        query.setSql(sql);
        query.open();
        QStringList values;
        const QString name = query.fieldNames().value(0);
        for (; !query.eof(); query.next())
            values << query.fieldAsString(name, QStringLiteral("NULL"));
        return values;
    }
    // The first column of the first row; "none" when there is no row.
    QString value(const QString &sql) { return column(sql).value(0, QStringLiteral("none")); }
    QString state(const QString &column, const QString &qid) {
        return value(QStringLiteral("select %1 from QuesCont where QID='%2'").arg(column, qid));
    }
    void execute(const QString &sql) {
        qv::data::Query query(m_connection);
        query.setSql(sql);
        query.execute();
    }

private:
    qv::data::Connection m_connection;
};

// The running program driven through steps in turn: the current step is asked again every 100 ms until
// it says that it is done. The run ends after the last step (the program is asked to end unless the last
// step ended it itself) or when the overall limit runs out; then `waitingIn` names the step that waited.
class Script {
public:
    using Step = std::function<bool()>;

    void add(const char *name, Step step) { m_steps.emplace_back(QString::fromUtf8(name), std::move(step)); }

    // Runs the program and returns its exit code.
    int run(int limitMs, bool lastStepEndsTheProgram = false) {
        QTimer driver;
        driver.setSingleShot(true);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (m_next >= m_steps.size())
                return;
            if (m_steps[m_next].second())
                ++m_next;
            if (m_next < m_steps.size())
                driver.start(100);
            else if (!lastStepEndsTheProgram)
                qv::ui::Application::instance()->terminate();
        });
        driver.start(100);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            m_timedOut = true;
            qv::ui::Application::instance()->terminate();
        });
        limit.start(limitMs);
        const int code = RunProgram(*qv::ui::Application::instance());
        if (lastStepEndsTheProgram && !m_timedOut && m_next + 1 == m_steps.size())
            ++m_next;
        return code;
    }

    // Empty when every step was done before the limit.
    std::string waitingIn() const {
        if (m_next < m_steps.size())
            return m_steps[m_next].first.toStdString();
        return m_timedOut ? "(the program did not end)" : "";
    }

private:
    std::vector<std::pair<QString, Step>> m_steps;
    std::size_t m_next = 0;
    bool m_timedOut = false;
};

// A click into a movie that is given again while what it should bring has not come: a page may take the
// first click before it listens. Until the click is due, `ready` is asked; then `arrived`.
inline Script::Step clickUntil(std::function<TShockwaveFlash *()> movie, QPoint at,
                               std::function<bool()> ready, std::function<bool()> arrived) {
    struct State {
        bool clicked = false;
        int clicks = 0;
        QElapsedTimer clock;
    };
    auto state = std::make_shared<State>();
    return [=]() {
        if (!state->clicked) {
            if (!ready())
                return false;
            click(movie(), at);
            state->clicked = true;
            state->clicks = 1;
            state->clock.start();
            return false;
        }
        if (arrived())
            return true;
        if (state->clock.elapsed() > 3000 && state->clicks < 8) {
            click(movie(), at);
            ++state->clicks;
            state->clock.restart();
        }
        return false;
    };
}

// A click into the main menu once it runs, given again until `arrived`.
inline Script::Step menuClick(QPoint at, std::function<bool()> arrived) {
    return clickUntil([] { return MainForm->ShockwaveFlash1; }, at,
                      [] { return MainForm && MainForm->isVisible() && menuRunning(); }, std::move(arrived));
}

// The main movie's buttons, in the movie's own coordinates (the main window shows it unscaled).
inline QPoint chapterButton(int chapter) { // of the eight chapters, three to a row
    const int k = chapter - 1;
    return {62 + (k % 3) * 183 + 85, 186 + (k / 3) * 66 + 26};
}
inline QPoint roomButton(int room) { // of the three rooms, two to a row
    const int k = room - 1;
    return {672 + (k % 2) * 140 + 63, 292 + (k / 2) * 66 + 26};
}
inline constexpr QPoint RandomExamButton(805, 214);
inline constexpr QPoint WrongReviewButton(140, 642);
inline constexpr QPoint CollectionButton(380, 642);
inline constexpr QPoint SettingsButton(620, 642);
inline constexpr QPoint QuitButton(860, 642);
inline constexpr QPoint CloseCross(971, 31);
// The update offer's two answers, on its panel in the middle of the menu.
inline constexpr QPoint UpdateNowButton(338 + 75, 396 + 20);
inline constexpr QPoint UpdateLaterButton(512 + 75, 396 + 20);

// Where the sample's first questions take their tasks, in the 800x600 question movie's coordinates.
// Q0101 asks for cell I5: columns of 80 from x 40, rows of 22 from y 136.
inline constexpr QPoint Q0101Cell(40 + 8 * 80 + 40, 136 + 4 * 22 + 11);
// Q0102 asks for the fourth item of the fourth menu ("插入", "工作表"); its menu opens at its title.
inline constexpr QPoint Q0102Menu(4 + 3 * 66 + 33, 40);
inline constexpr QPoint Q0102Item(4 + 3 * 66 + 2 + 60, 51 + 4 + 3 * 24 + 12);
// Q0103 and Q0303 ask for a postcode in their form's fourth field and then its OK button.
inline constexpr QPoint FormOk(428 + 48, 432 + 15);
// Q0302 asks for the second item of the sixth menu ("工具", "共享工作簿...").
inline constexpr QPoint Q0302Item(4 + 5 * 66 + 2 + 60, 51 + 4 + 1 * 24 + 12);

// Q0307 asks for cell G7.
inline constexpr QPoint Q0307Cell(40 + 6 * 80 + 40, 136 + 6 * 22 + 11);

// Whether a question button of the current grid has one of the colour states.
inline bool buttonIs(int index, const QColor &colour) {
    const TCnBitBtn *button = QuestionButtons.value(index);
    return button && button->color() == colour;
}
inline bool buttonDone(int index) {
    return buttonIs(index, TCnBitBtn::activeCaption());
}
inline bool buttonNormal(int index) {
    return buttonIs(index, TCnBitBtn::buttonFace());
}
inline bool buttonSetChanged(int index) {
    return buttonIs(index, QColor(0, 128, 0));
}

} // namespace e2e
