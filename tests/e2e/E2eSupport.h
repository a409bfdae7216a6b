#pragma once

// What the end-to-end tests do alike: start a run on a fresh sample installation, click into a real movie,
// ask whether a movie or a window has come up, read the bank as another program would, and drive the
// running program through its steps in turn.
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
#include "screens/setting.h"
#include "screens/viewModel.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace e2e {

// How a run's installation is made.
struct RunOptions {
    bool profileRemoved = false; // profile.ini removed: the program starts on its own settings
    bool updateContent = false;  // the maker also writes a newer version into update-content
    QString folderTemplate;      // where the temporary folder is made; the system's place when empty

    RunOptions &withoutProfile() {
        profileRemoved = true;
        return *this;
    }
    RunOptions &withUpdateContent() {
        updateContent = true;
        return *this;
    }
    RunOptions &inFolder(const QString &where) {
        folderTemplate = where;
        return *this;
    }
};

// A run on a fresh sample installation in a temporary folder of its own: the sample written into
// "program", the program pointed at it and at the engine on a screen of 1280x1024, and the UI testing
// state of an earlier run reset. error() is empty when that worked, else the maker's errors.
class SampleRun {
public:
    explicit SampleRun(const RunOptions &options = {})
        : m_dir(options.folderTemplate.isEmpty() ? std::make_unique<QTemporaryDir>()
                                                 : std::make_unique<QTemporaryDir>(options.folderTemplate)) {
        if (!m_dir->isValid()) {
            m_error = "no temporary folder: " + m_dir->errorString().toStdString();
            return;
        }
        m_program = path(QStringLiteral("program"));
        QStringList arguments{QStringLiteral("--signing-key"), path(QStringLiteral("signing.key"))};
        if (options.updateContent)
            arguments << QStringLiteral("--update-content") << path(QStringLiteral("update-content"));
        arguments << m_program;
        QProcess maker;
        maker.start(QStringLiteral(QUORVANE_BINARY_DIR "/bin/quorvane-sample"), arguments);
        if (!maker.waitForFinished(120000)) {
            m_error = "the sample maker did not finish";
            return;
        }
        if (maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0) {
            m_error = "the sample maker failed: " + maker.readAllStandardError().toStdString();
            return;
        }
        if (options.profileRemoved)
            QFile::remove(m_program + QStringLiteral("/profile.ini"));
        TKelv::SetProgramFolder(m_program);
        qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
        qv::ui::Screen::setSize(QSize(1280, 1024));
        qv::ui::testing::reset();
    }

    const std::string &error() const { return m_error; }
    // The installation's folder.
    const QString &program() const { return m_program; }
    // The temporary folder, and a file or folder in it beside the installation.
    QString folder() const { return m_dir->path(); }
    QString path(const QString &name) const { return m_dir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    std::string m_error;
};

using qv::testing::contents;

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

// Keys typed into the movie's page, as the keyboard gives them, each press with its text.
inline void type(TShockwaveFlash *movie, const QString &text, Qt::Key last = Qt::Key_unknown) {
    QWidget *target = movie;
    while (target->focusProxy())
        target = target->focusProxy();
    QTest::keyClicks(target, text, Qt::NoModifier, 20);
    if (last != Qt::Key_unknown)
        QTest::keyClick(target, last);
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

// Whether a window is up and takes the input as a modal one.
inline bool modal(QWidget *window) {
    return window && window->isVisible() && QApplication::activeModalWidget() == window;
}

// Whether the main movie runs: its variable can be read.
inline bool menuRunning() {
    try {
        return MainForm->ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion")) == QLatin1String("0");
    } catch (const std::exception &) {
        return false;
    }
}

// Whether the main menu shows, runs and has the bank's type.
inline bool menuUp() {
    return MainForm && MainForm->isVisible() && Ctl && Ctl->FTid == 1 && menuRunning();
}

// Whether the question screen shows the question's movie and the movie runs.
inline bool questionUp(const QString &qid) {
    return ChapterForm && ChapterForm->isVisible() && Ctl && Ctl->FQids.value(Ctl->FPos - 1) == qid &&
           ChapterForm->ShockwaveFlash1->Movie().contains(qid) && answers(ChapterForm->ShockwaveFlash1);
}

// The bank of an installation through a connection of its own, not the program's: what it reads is what
// was written to the file. The connection is opened for each statement, so the program's is never kept
// waiting.
class Bank {
public:
    explicit Bank(const QString &program)
        : m_path(program + QStringLiteral("/eQuorDB.db")),
          m_key(InstallationSettings::readFrom(program + QStringLiteral("/installation.ini")).bankKey) {}
    // The first column of every row.
    QStringList column(const QString &sql) const {
        return withQuery(sql, [](qv::data::Query &query) {
            query.open();
            QStringList values;
            const QString name = query.fieldNames().value(0);
            for (; !query.eof(); query.next())
                values << query.fieldAsString(name, QStringLiteral("NULL"));
            return values;
        });
    }
    // The first column of the first row; "none" when there is no row.
    QString value(const QString &sql) const { return column(sql).value(0, QStringLiteral("none")); }
    QString state(const QString &column, const QString &qid) const {
        return value(QStringLiteral("select %1 from QuesCont where QID='%2'").arg(column, qid));
    }
    void execute(const QString &sql) const {
        withQuery(sql, [](qv::data::Query &query) { query.execute(); });
    }

private:
    template <typename Use>
    std::invoke_result_t<Use, qv::data::Query &> withQuery(const QString &sql, Use use) const {
        qv::data::Connection connection;
        connection.setDatabase(m_path);
        connection.setEncryptionKey(m_key);
        connection.setBusyTimeoutMs(5000);
        qv::data::Query query(connection);
        query.setSql(sql);
        return use(query);
    }

    QString m_path;
    QString m_key;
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

// A click into a movie that is given again every few seconds while what it should bring has not come: a
// page may take the first click before it listens. The click, first or again, is given only while `ready`
// holds; then `arrived` is asked.
inline Script::Step clickUntil(std::function<TShockwaveFlash *()> movie, QPoint at,
                               std::function<bool()> ready, std::function<bool()> arrived) {
    auto clock = std::make_shared<QElapsedTimer>();
    return [=]() {
        if (!clock->isValid()) {
            if (!ready())
                return false;
            click(movie(), at);
            clock->start();
            return false;
        }
        if (arrived())
            return true;
        if (clock->elapsed() > 3000 && ready()) {
            click(movie(), at);
            clock->restart();
        }
        return false;
    };
}

// A click into the main menu while it shows, runs and no modal window is up, given again until `arrived`.
inline Script::Step menuClick(QPoint at, std::function<bool()> arrived) {
    return clickUntil([] { return MainForm->ShockwaveFlash1; }, at,
                      [] {
                          return MainForm && MainForm->isVisible() && !QApplication::activeModalWidget() &&
                                 menuRunning();
                      },
                      std::move(arrived));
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

// The main menu's "设置/升级" until the settings dialog is up; then `inDialog` is asked until it is done.
inline Script::Step settingsDialog(std::function<bool()> inDialog = [] { return true; }) {
    return menuClick(SettingsButton,
                     [inDialog = std::move(inDialog)] { return modal(settingForm) && inDialog(); });
}

// The steps of the two empty reviews from the main menu, after `boxesBefore` boxes: each list's message is
// answered as it comes.
inline void addEmptyReviews(Script &script, qsizetype boxesBefore) {
    const auto answerTheBox = [] {
        qv::ui::testing::answerNextBox(qv::ui::Ok);
        return true;
    };
    script.add("an answer for the wrong-question message", answerTheBox);
    script.add("the empty wrong-question review", menuClick(WrongReviewButton, [boxesBefore] {
                   return qv::ui::testing::shownBoxes().size() == boxesBefore + 1;
               }));
    script.add("an answer for the collection message", answerTheBox);
    script.add("the empty collection", menuClick(CollectionButton, [boxesBefore] {
                   return qv::ui::testing::shownBoxes().size() == boxesBefore + 2;
               }));
}

// Where the sample's first questions take their tasks, in the 800x600 question movie's coordinates.
// Q0101 asks for cell I5: columns of 80 from x 40, rows of 22 from y 136.
inline constexpr QPoint Q0101Cell(40 + 8 * 80 + 40, 136 + 4 * 22 + 11);
// Q0102 asks for the fourth item of the fourth menu ("插入", "工作表"); its menu opens at its title.
inline constexpr QPoint Q0102Menu(4 + 3 * 66 + 33, 40);
inline constexpr QPoint Q0102Item(4 + 3 * 66 + 2 + 60, 51 + 4 + 3 * 24 + 12);
// Q0103 and Q0303 ask for a postcode in their form's fourth field and then its OK button.
inline constexpr QPoint FormOk(428 + 48, 432 + 15);
// The form's fourth field ("邮编"); Q0103 wants "518057" there.
inline constexpr QPoint FormPostcode(272 + 178, 330 + 13);
// Q0302 asks for the second item of the sixth menu ("工具", "共享工作簿...").
inline constexpr QPoint Q0302Item(4 + 5 * 66 + 2 + 60, 51 + 4 + 1 * 24 + 12);

// Q0307 asks for cell G7.
inline constexpr QPoint Q0307Cell(40 + 6 * 80 + 40, 136 + 6 * 22 + 11);

// Whether a question button of a grid (the current one unless told) has one of the colour states.
inline bool buttonIs(int index, const QColor &colour, const TCnBitBtnArray &buttons = QuestionButtons) {
    const TCnBitBtn *button = buttons.value(index);
    return button && button->color() == colour;
}
inline bool buttonDone(int index, const TCnBitBtnArray &buttons = QuestionButtons) {
    return buttonIs(index, TCnBitBtn::activeCaption(), buttons);
}
inline bool buttonNormal(int index) {
    return buttonIs(index, TCnBitBtn::buttonFace());
}
inline bool buttonSetChanged(int index) {
    return buttonIs(index, QColor(0, 128, 0));
}

// A task carried out with a click into the question movie once the question is up; done when its button
// shows it completed.
inline Script::Step questionTask(const QString &qid, QPoint at, int index) {
    return clickUntil([] { return ChapterForm->ShockwaveFlash1; }, at, [qid] { return questionUp(qid); },
                      [index] { return buttonDone(index); });
}

} // namespace e2e
