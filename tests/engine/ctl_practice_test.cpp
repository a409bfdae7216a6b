/*
 * Exercises the practice controller through the CtlTest fixture. Each test calls start() with a
 * mode and chapter, then checks the controller's list, count and position (FQids, FCount, FPos),
 * the grid of question buttons it builds, which forms are visible and which movies the question
 * player has loaded. Several loops call HandIn() and then pump() between cases, so the grid is
 * torn down and the event queue settles before the next start(). Bank failures are provoked by a
 * second connection that holds an exclusive transaction. Message boxes are answered in advance and
 * recorded through the UI testing helpers.
 */
#include "tests/engine/CtlFixture.h"

#include "engine/Kelv.h"
#include "platform/data/Connection.h"
#include "platform/os/Taskbar.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "tests/support/TestBank.h"

#include <QPointer>
#include <QTimer>

namespace uitest = qv::ui::testing;

namespace {

// Cuts each loaded movie path to its part after the last backslash, keeping load order, so tests
// can compare bare names such as "A1.swf". A name with no backslash comes back whole.
QStringList movieFiles(const qv::flash::ScriptedEngine *movie) {
    QStringList files;
    for (const QString &name : movie->movies())
        files.append(name.section(QLatin1Char('\\'), -1));
    return files;
}

} // namespace

// Mode 1 lists one chapter in its order, while modes 2 and 3 are started with chapter 0 and list a
// set drawn across chapters. In each case there is one button per question, the position starts at
// 1, and the newest movie is the first question's.
TEST_F(CtlTest, EachPracticeModeListsItsQuestionsInItsOrderAndShowsTheFirst) {
    struct Case {
        int mode;
        int chapter;
        QStringList qids;
    };
    const Case cases[] = {
        {1, 1, {"A1", "A2", "A3"}},
        {1, 3, {"C01", "C02", "C03", "C04", "C05", "C06", "C07", "C08", "C09", "C10", "C11", "C12", "CID"}},
        {2, 0, {"A2", "B1"}},
        {3, 0, {"A3", "C01"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " chapter " << c.chapter);
        // Clearing the records makes the last movie in the list belong to this start() alone.
        questionMovie()->clearRecords();
        start(c.mode, c.chapter);
        EXPECT_EQ(Ctl->FQids, c.qids);
        EXPECT_EQ(Ctl->FCount, c.qids.size());
        EXPECT_EQ(Ctl->FPos, 1);
        EXPECT_EQ(QuestionButtons.size(), c.qids.size());
        for (const auto &button : QuestionButtons)
            EXPECT_NE(button, nullptr);
        EXPECT_TRUE(ChapterForm->isVisible());
        // The last loaded movie is the first listed question's: "A1.swf" for chapter 1, "C01.swf"
        // for chapter 3.
        EXPECT_EQ(movieFiles(questionMovie()).value(questionMovie()->movies().size() - 1),
                  c.qids.first() + QStringLiteral(".swf"));
        // HandIn followed by pump frees this case's buttons before the next start() builds new
        // ones.
        Ctl->HandIn();
        pump();
    }
}

// Starting chapter 4 gives a count of 0, no buttons, a hidden chapter form and no movie loaded at
// all.
TEST_F(CtlTest, AChapterWithoutQuestionsBuildsAndShowsNothing) {
    // Emptied first, so a list left over from earlier cannot pass the emptiness check by accident.
    QuestionButtons.clear();
    start(1, 4);
    EXPECT_EQ(Ctl->FCount, 0);
    EXPECT_TRUE(QuestionButtons.isEmpty());
    EXPECT_FALSE(ChapterForm->isVisible());
    EXPECT_TRUE(questionMovie()->movies().isEmpty());
}

// The grid's size, pitch and parent depend on the class (FTid) and the screen. For class 1 at
// 1280x1024 the buttons are 23x23 and the eleventh sits at (72, 24), three steps of 24 across and
// one down, inside the scroll box. At 800x600 the grid moves to the picker panel of the second
// chapter form, with 29x28 buttons and the eleventh at (2, 33). Only the 1024x600 case expects the
// taskbar hidden.
TEST_F(CtlTest, TheGridFollowsTheBaseClassAndTheScreen) {
    struct Case {
        int tid;
        QSize screen;
        QSize button;
        QPoint eleventh; // index 10
        bool onPicker;
        bool taskbarHidden;
    };
    const Case cases[] = {
        {1, {1280, 1024}, {23, 23}, {3 * 24, 24}, false, false},
        {1, {1024, 600}, {23, 23}, {3 * 24, 24}, false, true},
        {1, {800, 600}, {29, 28}, {2, 2 + 31}, true, false},
        {2, {1440, 900}, {26, 24}, {3 * 27, 25}, false, false},
        {2, {1024, 768}, {29, 28}, {2, 2 + 31}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "class " << c.tid << " screen " << c.screen.width() << "x" << c.screen.height());
        // Resetting the taskbar stops a previous case's hiding from leaking into this one.
        qv::os::Taskbar::reset();
        setScreen(c.screen);
        // The class is set before start(), because the grid is built during start.
        Ctl->FTid = c.tid;
        start(1, 3);
        // Chapter 3 has 13 questions, so index 10 exists in every case.
        ASSERT_EQ(QuestionButtons.size(), 13);
        QWidget *parent = c.onPicker ? static_cast<QWidget *>(ChapterBForm->SelectQuestionPanel)
                                     : static_cast<QWidget *>(ChapterForm->ScrollBox1);
        EXPECT_EQ(QuestionButtons.at(0)->parentWidget(), parent);
        EXPECT_EQ(QuestionButtons.at(0)->size(), c.button);
        EXPECT_EQ(QuestionButtons.at(10)->pos(), c.eleventh);
        // Captions are 1-based positions, so index 10 reads "11".
        EXPECT_EQ(QuestionButtons.at(10)->text(), QStringLiteral("11"));
        EXPECT_EQ(qv::os::Taskbar::isHidden(), c.taskbarHidden);
        Ctl->HandIn();
        pump();
    }
}

// At 640x480 the list still holds three entries, but every one of them is null. The first question
// is shown anyway, and navigation still moves the position without any button.
TEST_F(CtlTest, AScreenTooSmallForAnyGridStillShowsTheQuestion) {
    setScreen(QSize(640, 480));
    start(1, 1);
    EXPECT_EQ(QuestionButtons.size(), 3);
    for (const auto &button : QuestionButtons)
        EXPECT_EQ(button, nullptr);
    EXPECT_EQ(movieFiles(questionMovie()).last(), QStringLiteral("A1.swf"));
    Ctl->NextQuestion();
    EXPECT_EQ(Ctl->FPos, 2);
}

// Locate takes the QID wrapped in double quotes and returns the number a button shows. GetPos then
// gives the 1-based place of the first matching entry in FQids, so B1 listed at places 1 and 3
// gives 1.
TEST_F(CtlTest, NumberShownIsThePriorityInPracticeAndThePlaceInAnExam) {
    struct Case {
        int mode;
        QStringList qids;
        QString qid;
        int number;
        int pos;
    };
    const Case cases[] = {
        {2, {"A2", "B1"}, "B1", 17, 2},      {1, {"B1", "B2", "B3"}, "B2", 1, 2}, // not a whole number
        {1, {"B1", "B2", "B3"}, "B3", 0, 3},                                      // NULL reads as "0"
        {4, {"B1", "A1", "B1"}, "B1", 1, 1},                                      // the first of two entries
        {5, {"A1", "B2"}, "B2", 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qid.toStdString());
        // Mode and list are set directly, without start(), so only Locate and GetPos are
        // exercised.
        Ctl->FMode = c.mode;
        Ctl->FQids = c.qids;
        EXPECT_EQ(Ctl->Locate(QLatin1Char('"') + c.qid + QLatin1Char('"')), c.number);
        EXPECT_EQ(Ctl->GetPos(), c.pos);
    }
    Ctl->FMode = 1;
    // An unknown QID throws, and FPos is expected to read 0 afterwards.
    EXPECT_THROW(Ctl->Locate(QStringLiteral("\"nowhere\"")), std::exception);
    EXPECT_EQ(Ctl->FPos, 0);
}

// In the three-question chapter, two Next steps reach the last question and a third shows the
// warning box while staying at 3. Previous mirrors this at the first question.
TEST_F(CtlTest, NextAndPreviousStopAtTheEndsWithTheirMessage) {
    start(1, 1);
    struct Step {
        bool next;
        int pos;
        QString box; // empty: none
    };
    const Step steps[] = {
        {true, 2, {}},  {true, 3, {}},  {true, 3, QStringLiteral("已经是最后一题了")},
        {false, 2, {}}, {false, 1, {}}, {false, 1, QStringLiteral("已经是第一题了")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << (s.next ? "next to " : "previous to ") << s.pos);
        // Clearing recorded boxes lets each step see only its own.
        uitest::reset();
        // An Ok answer is queued only when a box is expected, so the modal box returns instead of
        // blocking.
        if (!s.box.isEmpty())
            uitest::answerNextBox(qv::ui::Ok);
        // The count is taken before the move. Even at an end the same question is loaded again, so
        // the count still grows.
        const qsizetype loads = questionMovie()->movies().size();
        s.next ? Ctl->NextQuestion() : Ctl->PrevQuestion();
        EXPECT_EQ(Ctl->FPos, s.pos);
        if (s.box.isEmpty()) {
            EXPECT_TRUE(uitest::shownBoxes().isEmpty());
        } else {
            ASSERT_EQ(uitest::shownBoxes().size(), 1);
            EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("提示"));
            EXPECT_EQ(uitest::lastBox().text, s.box);
            EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Warning);
        }
        // The question at the end is loaded again, from the start.
        EXPECT_GT(questionMovie()->movies().size(), loads);
        EXPECT_EQ(movieFiles(questionMovie()).last(), Ctl->FQids.at(s.pos - 1) + QStringLiteral(".swf"));
        // Exactly one button, the current question's, has the flat border.
        for (qsizetype i = 0; i < QuestionButtons.size(); ++i)
            EXPECT_EQ(QuestionButtons.at(i)->flatBorder(), i == s.pos - 1) << "button " << i + 1;
    }
}

// Clicking the eighth button in chapter 3 shows C08, sets FPos to 8 and moves the highlight to
// that button. A following NextQuestion carries both the position and the highlight on to 9.
TEST_F(CtlTest, AQuestionButtonShowsItsQuestionAndTakesTheHighlight) {
    start(1, 3);
    QuestionButtons.at(7)->click();
    pump();
    EXPECT_EQ(Ctl->FPos, 8);
    EXPECT_EQ(movieFiles(questionMovie()).last(), QStringLiteral("C08.swf"));
    for (qsizetype i = 0; i < QuestionButtons.size(); ++i)
        EXPECT_EQ(QuestionButtons.at(i)->flatBorder(), i == 7) << "button " << i + 1;
    Ctl->NextQuestion();
    EXPECT_EQ(Ctl->FPos, 9);
    EXPECT_TRUE(QuestionButtons.at(8)->flatBorder());
    EXPECT_FALSE(QuestionButtons.at(7)->flatBorder());
}

TEST_F(CtlTest, NewButtonsShowTheStateOfTheirModesColumnOnly) {
    // Each mode reads only its own column: chapRorW for mode 1, errorRorW for mode 2 and collRorW
    // for mode 3. A value of '2' makes the button look done. The last update sets A3's chapRorW
    // back to '1', so in mode 1 only A2 is done.
    exec(QStringLiteral("update QuesCont set chapRorW='2' where QID='A2';"
                        "update QuesCont set errorRorW='2' where QID='B1';"
                        "update QuesCont set collRorW='2' where QID='C01';"
                        // the other modes' columns must not count
                        "update QuesCont set errorRorW='2', collRorW='2' where QID='A1';"
                        "update QuesCont set chapRorW='2', collRorW='2' where QID='A2';"
                        "update QuesCont set chapRorW='2', errorRorW='2' where QID='A3';"
                        "update QuesCont set chapRorW='1' where QID='A3';"));
    struct Case {
        int mode;
        int chapter;
        QList<int> states;
    };
    const Case cases[] = {
        {1, 1, {ButtonStateNormal, ButtonStateDone, ButtonStateNormal}}, // A1, A2, A3
        {2, 0, {ButtonStateNormal, ButtonStateDone}},                    // A2, B1
        {3, 0, {ButtonStateNormal, ButtonStateDone}},                    // A3, C01
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        start(c.mode, c.chapter);
        ASSERT_EQ(QuestionButtons.size(), c.states.size());
        for (int i = 0; i < c.states.size(); ++i)
            EXPECT_EQ(face(i), stateColour(c.states.at(i))) << "button " << i + 1;
        Ctl->HandIn();
        pump();
    }
}

// On a large screen (scroll-box grid) and at 800x600 (picker-panel grid), HandIn destroys every
// button and hides both chapter forms. It shows the main window again and re-enables the movie
// control, while keeping mode 1 and the count of 13.
TEST_F(CtlTest, PracticeBackFreesItsButtonsAndReturnsToTheMainWindow) {
    for (const QSize screen : {QSize(1280, 1024), QSize(800, 600)}) {
        SCOPED_TRACE(screen.width());
        setScreen(screen);
        // Closed first, so seeing it visible later shows that HandIn reopened it.
        MainForm->close();
        start(1, 3);
        // A QPointer reads null once its widget is deleted, so the later check shows the buttons
        // were really destroyed and not just hidden.
        const QList<QPointer<TCnBitBtn>> buttons(QuestionButtons.begin(), QuestionButtons.end());
        // Disabled here, so the later check shows that HandIn turns it back on.
        ChapterForm->ShockwaveFlash1->setEnabled(false);
        Ctl->HandIn();
        pump();
        for (const auto &button : buttons)
            EXPECT_EQ(button, nullptr);
        EXPECT_TRUE(ChapterForm->ScrollBox1->findChildren<TCnBitBtn *>().isEmpty());
        EXPECT_TRUE(ChapterBForm->SelectQuestionPanel->findChildren<TCnBitBtn *>().isEmpty());
        EXPECT_TRUE(MainForm->isVisible());
        EXPECT_FALSE(ChapterForm->isVisible());
        EXPECT_FALSE(ChapterBForm->isVisible());
        EXPECT_TRUE(ChapterForm->ShockwaveFlash1->isEnabled());
        EXPECT_EQ(Ctl->FMode, 1);
        EXPECT_EQ(Ctl->FCount, 13);
    }
}

// Each of the two commands, sent through the main window's movie engine, loads a question list,
// hides the main window and shows the login form.
TEST_F(CtlTest, AnExamCommandTakesTheCandidateToTheLogin) {
    for (const QString &command : {QStringLiteral("jhq_gdkc1_ks"), QStringLiteral("mnkc_ks")}) {
        SCOPED_TRACE(command.toStdString());
        MainForm->show();
        qv::flash::ScriptedEngine::of(MainForm->ShockwaveFlash1)->sendCommand(command);
        pump();
        EXPECT_GT(Ctl->FCount, 0);
        EXPECT_FALSE(MainForm->isVisible());
        EXPECT_TRUE(loginForm->isVisible());
    }
}

TEST_F(CtlTest, BadRowsArriveAsZeroWithoutBreakingTheScreen) {
    // A QID that names a column must still find its own row.
    start(1, 3);
    // The thirteenth question of chapter 3 is "CID". Its movie comes back as "cid.swf", which
    // differs from the QID in case, so the value was read from the row.
    QuestionButtons.at(12)->click();
    pump();
    EXPECT_EQ(movieFiles(questionMovie()).last(), QStringLiteral("cid.swf"));
    EXPECT_EQ(Ctl->FPos, 13);

    // A question whose row went missing arrives with "0" for every value: neither the movie "0" nor the
    // picture "0" exists, both are reported, and the question takes its place all the same.
    exec(QStringLiteral("delete from QuesCont where QID='C02'"));
    uitest::reset();
    // Two Ok answers are queued, one for the movie report and one for the picture report.
    uitest::answerNextBox(qv::ui::Ok);
    uitest::answerNextBox(qv::ui::Ok);
    Ctl->ShowQuestion(QStringLiteral("C02"));
    ASSERT_TRUE(uitest::waitForAnswers());
    ASSERT_EQ(uitest::shownBoxes().size(), 2);
    QStringList reported;
    for (const auto &box : uitest::shownBoxes()) {
        EXPECT_TRUE(box.text.contains(QStringLiteral("data/0"))) << box.text.toStdString();
        // The first six characters hold each box's message. Sorting makes the check independent of
        // the order in which the two boxes appeared.
        reported << box.text.left(6);
    }
    reported.sort();
    EXPECT_EQ(reported, QStringList({QStringLiteral("无法播放影片"), QStringLiteral("无法读取图片")}));
    EXPECT_EQ(movieFiles(questionMovie()).last(), QStringLiteral("0"));
    EXPECT_EQ(Ctl->FPos, 2);
    EXPECT_TRUE(QuestionButtons.at(1)->flatBorder());

    // A NULL picture arrives as "0" too, not as an empty text.
    Ctl->HandIn();
    // Mode 2 lists B1 second, and B1 is the question with a NULL picture.
    start(2);
    ASSERT_EQ(Ctl->FQids.value(1), QStringLiteral("B1"));
    uitest::reset();
    uitest::answerNextBox(qv::ui::Ok);
    Ctl->NextQuestion();
    ASSERT_TRUE(uitest::waitForAnswers());
    EXPECT_TRUE(uitest::lastBox().text.contains(QStringLiteral("data/0")));
    EXPECT_EQ(movieFiles(questionMovie()).last(), QStringLiteral("B1.swf"));
    EXPECT_EQ(Ctl->FPos, 2);
    EXPECT_TRUE(QuestionButtons.at(1)->flatBorder());
}

// A question that cannot be read (here: the bank held by another program) is not shown, and the candidate
// stays on the question that is: its position, its button's highlight and its movie; what the candidate
// completes next is stored on it. One box says which move failed.
TEST_F(CtlTest, AMoveThatCannotReadItsQuestionLeavesTheCandidateOnTheQuestionShown) {
    // Turns NULL pictures into empty ones, so the picture report seen for B1 above adds no box
    // here. Each move then yields only the lock box, plus the end warning where it applies.
    exec(QStringLiteral("update QuesCont set askPic='' where askPic is null"));
    // A short busy timeout makes the locked reads fail quickly.
    dbForm->UniConnection1.setBusyTimeoutMs(100);
    qv::data::Connection holder;
    holder.setDatabase(fixture.bankPath());
    holder.setEncryptionKey(qv::testing::TestKey);
    enum class Move { Next, Previous, Grid };
    const struct {
        int mode;
        int chapter;
        int room;
        const char *table;
        const char *column;
    } modes[] = {{1, 1, 0, "QuesCont", "chapRorW"}, {4, 0, 1, "JtempExam", "examRorW"}};
    for (const auto &m : modes) {
        start(m.mode, m.chapter, m.room);
        if (isExamMode(m.mode)) {
            Ctl->EnterExam(2);
            pump();
        }
        ASSERT_EQ(Ctl->FQids.size(), 3);
        for (const Move move : {Move::Next, Move::Previous, Move::Grid}) {
            for (const int from : {1, 2, 3}) {
                // Worked: 1 goes to 2, 2 to 3 and 3 to 1, so the grid always targets a question
                // other than the current one.
                const int to = from % 3 + 1; // the button chosen on the grid
                // Next from 3 or Previous from 1 first shows the end warning, so those cases queue
                // two Ok answers and expect two boxes.
                const bool atEnd = (move == Move::Next && from == 3) || (move == Move::Previous && from == 1);
                const QString said = move == Move::Next       ? QStringLiteral("无法读取下一题：")
                                     : move == Move::Previous ? QStringLiteral("无法读取上一题：")
                                                              : QStringLiteral("无法读取第%1题：").arg(to);
                SCOPED_TRACE(testing::Message()
                             << "mode " << m.mode << ", " << said.toStdString() << " from " << from);
                Ctl->ShowQuestionAt(from);
                pump();
                const qsizetype loads = questionMovie()->movies().size();
                // While the holder has its exclusive transaction, reads through dbForm's
                // connection fail with "database is locked" once the busy timeout runs out.
                holder.executeDirect(QStringLiteral("begin exclusive;"));
                uitest::reset();
                if (atEnd)
                    uitest::answerNextBox(qv::ui::Ok);
                uitest::answerNextBox(qv::ui::Ok);
                // As a click runs it: the error reaches the application's own report.
                QTimer::singleShot(0, [move, to] {
                    if (move == Move::Next)
                        Ctl->NextQuestion();
                    else if (move == Move::Previous)
                        Ctl->PrevQuestion();
                    else
                        QuestionButtons.at(to - 1)->click();
                });
                const bool answered = uitest::waitForAnswers();
                // Rollback comes before the assert, so a failed wait cannot leave the bank locked
                // for the cases that follow.
                holder.rollback();
                ASSERT_TRUE(answered);
                pump();

                ASSERT_EQ(uitest::shownBoxes().size(), atEnd ? 2 : 1);
                EXPECT_EQ(uitest::lastBox().text, said + QStringLiteral("database is locked"));
                EXPECT_EQ(Ctl->FPos, from);
                // An unchanged count shows the failed move loaded no movie at all.
                EXPECT_EQ(questionMovie()->movies().size(), loads);
                EXPECT_EQ(movieFiles(questionMovie()).last(),
                          Ctl->FQids.at(from - 1) + QStringLiteral(".swf"));
                if (isPracticeMode(m.mode)) {
                    for (qsizetype i = 0; i < QuestionButtons.size(); ++i)
                        EXPECT_EQ(QuestionButtons.at(i)->flatBorder(), i == from - 1) << "button " << i + 1;
                }
            }
        }

        // Called directly rather than from the event loop, NextQuestion's failure reaches the test
        // as an exception. CompleteQuestion then records '2' for the question still shown, the
        // second, and leaves the first and third unmarked.
        Ctl->ShowQuestionAt(2);
        const QStringList qids = Ctl->FQids;
        const qsizetype loads = questionMovie()->movies().size();
        holder.executeDirect(QStringLiteral("begin exclusive;"));
        EXPECT_THROW(Ctl->NextQuestion(), std::exception);
        holder.rollback();
        ASSERT_EQ(questionMovie()->movies().size(), loads);
        Ctl->CompleteQuestion();
        EXPECT_EQ(field(qids.at(1), m.column, m.table), "2");
        EXPECT_NE(field(qids.at(2), m.column, m.table), "2");
        EXPECT_NE(field(qids.at(0), m.column, m.table), "2");
        Ctl->BackToMain();
        // BackToMain and FreeButtons clear the grid before the next mode is started.
        Tview::FreeButtons(QuestionButtons);
        pump();
    }
}

// Z0 belongs to chapter 0 and leads both review lists, even though it was inserted last with
// priority 99.
TEST_F(CtlTest, ReviewsListTheirSetByChapterNotByInsertion) {
    // Inserted last and numbered highest: by insertion or by number it would come last.
    exec(QStringLiteral("insert into chap values(0, '第零章');"
                        "insert into QuesCont(QID,CID,priority,swfFile,ask,askPic,coll,examRorW) values"
                        " ('Z0',0,99,'A1.swf','零','',1,'1');"));
    start(2);
    EXPECT_EQ(Ctl->FQids, (QStringList{"Z0", "A2", "B1"}));
    Ctl->HandIn();
    start(3);
    EXPECT_EQ(Ctl->FQids, (QStringList{"Z0", "A3", "C01"}));
    Ctl->HandIn();
}
