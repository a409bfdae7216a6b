/*
 * Tests exam mode over CtlTest's bank: papers drawn at random by RandomExam, fixed papers built by
 * FixedExam from a room's "chapter-priority" text, the errors and empty rooms these give, and the
 * way from login to the question grid, hand-in and the answer card. A paper is written to
 * JtempExam, and paperRows reads it back as "JID:QID" to compare against numbered(...). Faults
 * come from a second connection that holds the bank exclusively and from an SQLite authorizer
 * installed on the program's connection, whose flags are switched on only around the call under
 * test. Scores seen here are 2.5 per right answer.
 */
#include "tests/engine/CtlFixture.h"

#include "platform/data/Connection.h"
#include "platform/os/Taskbar.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/Chapter.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/scoreCount.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TestBank.h"

// Defined before the SQLCipher header, as that header expects for its codec declarations.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace uitest = qv::ui::testing;
using qv::testing::errorOf;

namespace {

// The exact text of the hand-in box, with CRLF line breaks.
const QString HandInQuestion = QStringLiteral("\"交卷\"表示您已经完成本次考试，\r\n"
                                              "交卷完成后，您将不能重新登录进入本场考试。\r\n"
                                              "按\"确定\"同意交卷，按\"取消\"继续本场考试");

// All 19 questions of the fixture's bank.
const QStringList BankQids{"A1",  "A2",  "A3",  "B1",  "B2",  "B3",  "C01", "C02", "C03", "C04",
                           "C05", "C06", "C07", "C08", "C09", "C10", "C11", "C12", "CID"};

} // namespace

class ExamTest : public CtlTest {
protected:
    // B1's askPic is NULL in the fixture's bank; here it becomes '' like the others.
    void SetUp() override {
        CtlTest::SetUp();
        ScoreButtons.clear(); // an earlier test's answer card went with its window
        // A random paper may open with any question: none may stop on a picture it cannot load.
        exec(QStringLiteral("update QuesCont set askPic='' where askPic is null"));
    }
    void TearDown() override {
        CtlTest::TearDown();
        ScoreButtons.clear();
    }
    // Chapter 5: D01..Dn, priorities 1..n, shown with an existing movie.
    void addQuestions(int n) {
        // For example n=3 adds D01, D02 and D03 at priorities 1, 2 and 3, all showing A1.swf.
        for (int i = 1; i <= n; ++i)
            exec(QStringLiteral("insert into QuesCont(QID,CID,priority,swfFile,ask,askPic) values"
                                "('D%1',5,%2,'A1.swf','丁%2','')")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i));
    }
    // The main movie sends command with the main window shown; true once the one box it opens is answered.
    static bool sendAnsweringTheBox(const QString &command) {
        // The box is queued to be answered with Ok before the command is sent, because the command
        // opens it synchronously. The reset keeps only this command's boxes in shownBoxes.
        MainForm->show();
        uitest::reset();
        uitest::answerNextBox(qv::ui::Ok);
        qv::flash::ScriptedEngine::of(MainForm->ShockwaveFlash1)->sendCommand(command);
        return uitest::waitForAnswers();
    }
    // The delete and then the insert leave exactly one row for the EID. The tests pass QVariant()
    // for a NULL room text.
    void setRoom(int eid, const QVariant &text) {
        qv::data::Query q(dbForm->UniConnection1);
        q.setSql(QStringLiteral("delete from exam where EID=:eid"));
        q.bindValue(QStringLiteral("eid"), eid);
        q.execute();
        q.setSql(QStringLiteral("insert into exam values(:eid, :text)"));
        q.bindValue(QStringLiteral("eid"), eid);
        q.bindValue(QStringLiteral("text"), text);
        q.execute();
    }
    // Rows in JID order, for example "1:A2", "2:B1".
    QStringList paperRows() {
        qv::data::Query q(dbForm->UniConnection1);
        q.setSql(QStringLiteral("select JID, QID from JtempExam order by JID"));
        q.open();
        QStringList rows;
        while (!q.eof()) {
            rows.append(q.fieldAsString(QStringLiteral("JID")) + QLatin1Char(':') +
                        q.fieldAsString(QStringLiteral("QID")));
            q.next();
        }
        return rows;
    }
    // {"A2","B1"} becomes {"1:A2","2:B1"}, the form a paper has in JtempExam.
    static QStringList numbered(const QStringList &qids) {
        QStringList rows;
        for (qsizetype i = 0; i < qids.size(); ++i)
            rows.append(QString::number(i + 1) + QLatin1Char(':') + qids.at(i));
        return rows;
    }
    // The exam as the login's progress leaves it.
    void enterExam(int mode, int room = 0) {
        start(mode, 0, room);
        ASSERT_GT(Ctl->FCount, 0);
        // 2 is the step that shows the grid; 3 does nothing, as the entering test checks.
        Ctl->EnterExam(2);
        pump();
    }
    void handIn(int answer) {
        // The answer is queued before HandIn, which asks its question inside the call.
        uitest::answerNextBox(answer);
        Ctl->HandIn();
        ASSERT_TRUE(uitest::waitForAnswers());
        pump();
    }
    static QList<TCnBitBtn *> pickerButtons() {
        // Direct children only, so widgets nested inside a button are not counted.
        return ExamineBForm->SelectQuestionPanel->findChildren<TCnBitBtn *>(Qt::FindDirectChildrenOnly);
    }
    static QList<TCnBitBtn *> answerCard() {
        return scoreCountForm->findChildren<TCnBitBtn *>(Qt::FindDirectChildrenOnly);
    }
};

// The cases trace to: 19 questions give a 19-question paper of the whole bank; 79 or 419 give 40;
// 19 plus FAR at rowid 5000 give all 20.
TEST_F(ExamTest, RandomPapersDrawEachQuestionOnceInTheirOwnOrderNumberedFromOne) {
    struct Case {
        int extra;    // questions added to the 19 of the bank
        int farRowid; // a further question stored under this rowid, far beyond the others; 0: none
        int size;
        bool wholeBank;
    };
    // Small banks, a large one drawn by rowid, and one whose rowids are too sparse for that.
    const Case cases[] = {{0, 0, 19, true}, {60, 0, 40, false}, {400, 0, 40, false}, {0, 5000, 20, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "bank of " << 19 + c.extra << " far rowid " << c.farRowid);
        addQuestions(c.extra);
        // FAR lies in chapter 5, so the delete at the end removes it along with the D questions,
        // and the next case starts from the 19 again.
        if (c.farRowid)
            exec(QStringLiteral("insert into QuesCont(rowid,QID,CID,priority,swfFile,ask,askPic) values"
                                "(%1,'FAR',5,1,'A1.swf','远','')")
                     .arg(c.farRowid));
        QStringList bank = BankQids;
        if (c.farRowid)
            bank << QStringLiteral("FAR");
        // Each draw rewrites JtempExam, so the table must match the latest paper and not the first
        // one.
        const QStringList first = Ctl->RandomExam();
        EXPECT_EQ(paperRows(), numbered(first));
        const QStringList second = Ctl->RandomExam();
        EXPECT_EQ(paperRows(), numbered(second));
        for (const QStringList &paper : {first, second}) {
            ASSERT_EQ(paper.size(), c.size);
            const QSet<QString> distinct(paper.begin(), paper.end());
            EXPECT_EQ(distinct.size(), c.size);
            if (c.wholeBank) {
                EXPECT_EQ(distinct, QSet<QString>(bank.begin(), bank.end()));
            }
        }
        // Two draws from the same bank are expected to differ.
        EXPECT_NE(first, second);
        exec(QStringLiteral("delete from QuesCont where CID=5"));
    }
}

// Each item is a chapter and a priority joined by a hyphen. "1-9" names no question and adds
// nothing, "3-5,3-5" adds C05 twice, and "1-2-3" gives A2. Items with no hyphen, such as "1" or
// "0", are passed over.
TEST_F(ExamTest, AFixedRoomFollowsItsTextAndPassesOverItemsWithoutAHyphen) {
    struct Case {
        QVariant room;
        QStringList paper;
    };
    const Case cases[] = {
        {"1-2,2-17,1-1", {"A2", "B1", "A1"}}, // the text's order, not the chapters'
        {"3-5,3-5", {"C05", "C05"}},
        {"1-9,3-1", {"C01"}},
        {"3-2,", {"C02"}},
        {"1,3-2", {"C02"}},
        {"1-2-3", {"A2"}},
        // Spellings that stand for the same number in a statement.
        {" 1-2,3- 4 ,\t3-6\r\n", {"A2", "C04", "C06"}},
        {"1.0-3,3-4.0,+1-1,1e0-2,0x3-0x2,3-7.", {"A3", "C04", "A1", "A2", "C02", "C07"}},
        {"3-.5e1", {"C05"}},
        {"", {}},
        {QVariant(), {}},
        {"0", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room.isNull() ? std::string("NULL") : c.room.toString().toStdString());
        setRoom(2, c.room);
        // FixedExam both returns the paper and writes it to JtempExam.
        EXPECT_EQ(Ctl->FixedExam(2), c.paper);
        EXPECT_EQ(paperRows(), numbered(c.paper));
    }
    // A room with no row gives an empty paper.
    EXPECT_TRUE(Ctl->FixedExam(7).isEmpty()); // no such room
}

// A bad item fails the whole room. The message names the room, the item counted from 1 and the
// item's text, and the paper of room 1 (C03, A1) stays in JtempExam.
TEST_F(ExamTest, ARoomItemWhosePiecesAreNoNumbersFailsTheRoomAndLeavesTheLastPaper) {
    const struct {
        const char *room;
        int item;
        const char *text;
    } cases[] = {
        {"1-x", 1, "1-x"},
        {"3-1,2-", 2, "2-"},
        {"1-2',3-1", 1, "1-2'"},
        {"-3", 1, "-3"},
        {"3-1,2-x", 2, "2-x"}, // not the question whose priority is the text 'x'
        // Texts that would change a built statement.
        {"1-2 or 1=1,3-1", 1, "1-2 or 1=1"},
        {"3-1,CID-priority", 2, "CID-priority"},
        {"1-2;delete from QuesCont", 1, "1-2;delete from QuesCont"},
        {"1 2-1", 1, "1 2-1"},
    };
    // A valid paper first, so that a failed room can be seen to leave it.
    setRoom(1, "3-3,1-1");
    ASSERT_EQ(Ctl->FixedExam(1), (QStringList{"C03", "A1"}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.room);
        setRoom(2, QString::fromUtf8(c.room));
        try {
            Ctl->FixedExam(2);
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("考场2的第%1项“%2”不是“章节号-题号”，无法组卷")
                          .arg(c.item)
                          .arg(QString::fromUtf8(c.text)));
        }
        EXPECT_EQ(paperRows(), numbered({"C03", "A1"}));
    }
    EXPECT_EQ(Ctl->ReadField(QStringLiteral("select count(*) as n from QuesCont"), QStringLiteral("n")),
              "19");

    // From the main movie: the room is reported and not entered.
    setRoom(1, "3-1,1-x");
    // jhq_gdkc1_ks enters room 1, whose second item "1-x" is the bad one.
    ASSERT_TRUE(sendAnsweringTheBox(QStringLiteral("jhq_gdkc1_ks")));
    pump();
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
    EXPECT_TRUE(uitest::lastBox().text.contains(QStringLiteral("考场1的第2项“1-x”")))
        << uitest::lastBox().text.toStdString();
    EXPECT_FALSE(loginForm->isVisible());
    EXPECT_TRUE(MainForm->isVisible());
}

// Chapter 1 priority 2 then matches A2 and A2b. Their order is not fixed, so only the first item,
// C01, is compared in place and the rest are sorted.
TEST_F(ExamTest, AnItemOfAChapterAndPriorityThatTwoQuestionsShareAddsBoth) {
    exec(QStringLiteral("insert into QuesCont(QID,CID,priority,swfFile,ask,askPic) values"
                        "('A2b',1,2,'A2.swf','二乙','')"));
    setRoom(2, "3-1,1-2");
    QStringList paper = Ctl->FixedExam(2);
    ASSERT_EQ(paper.size(), 3);
    EXPECT_EQ(paper.first(), QStringLiteral("C01"));
    paper.removeFirst();
    paper.sort();
    EXPECT_EQ(paper, (QStringList{"A2", "A2b"}));
}

// Rebuilds QuesCont as a WITHOUT ROWID table with the same rows. 19 questions give 19, and 219
// give 40.
TEST_F(ExamTest, ARandomPaperIsDrawnFromABankWhoseQuestionsHaveNoRowid) {
    exec(QStringLiteral(
        "create table Q2(QID varchar(36) primary key, CID integer, priority integer, swfFile text, ask text,"
        " askPic text, coll integer default 0, chapRorW text default '0', examRorW text default '0',"
        " errorRorW text default '0', collRorW text default '0') without rowid;"
        "insert into Q2 select QID,CID,priority,swfFile,ask,askPic,coll,chapRorW,examRorW,errorRorW,"
        "collRorW from QuesCont; drop table QuesCont; alter table Q2 rename to QuesCont;"));
    for (int extra : {0, 200}) {
        SCOPED_TRACE(19 + extra);
        addQuestions(extra);
        const QStringList paper = Ctl->RandomExam();
        EXPECT_EQ(paper.size(), extra ? 40 : 19);
        EXPECT_EQ(QSet<QString>(paper.begin(), paper.end()).size(), paper.size());
        EXPECT_EQ(paperRows(), numbered(paper));
    }
}

// A bank held by another program fails the command: never "考场为空", never the login.
TEST_F(ExamTest, ABankThatCannotBeReadFailsTheExamCommand) {
    // A second connection to the same bank, with the same key, can take an exclusive lock. The 100
    // ms busy timeout makes the program's statements fail quickly instead of waiting.
    qv::data::Connection holder;
    holder.setDatabase(fixture.bankPath());
    holder.setEncryptionKey(qv::testing::TestKey);
    dbForm->UniConnection1.setBusyTimeoutMs(100);
    for (const QString &command : {QStringLiteral("jhq_gdkc1_ks"), QStringLiteral("mnkc_ks")}) {
        SCOPED_TRACE(command.toStdString());
        // The lock is held only while the command runs; the rollback frees it for the next
        // command.
        holder.executeDirect(QStringLiteral("begin exclusive;"));
        ASSERT_TRUE(sendAnsweringTheBox(command));
        holder.rollback();
        pump();
        ASSERT_EQ(uitest::shownBoxes().size(), 1);
        EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
        EXPECT_TRUE(uitest::lastBox().text.contains(QStringLiteral("database is locked")))
            << uitest::lastBox().text.toStdString();
        EXPECT_FALSE(loginForm->isVisible());
        EXPECT_TRUE(MainForm->isVisible());
    }
}

TEST_F(ExamTest, AnEmptyRoomIsReportedAndNoLoginShown) {
    // In "1-9,x", 1-9 names no question and x has no hyphen, so the room yields nothing. A NULL
    // text yields nothing too. Both report "考场为空" instead of an error.
    for (const QVariant &room : {QVariant("1-9,x"), QVariant()}) {
        SCOPED_TRACE(room.isNull() ? "NULL" : "1-9,x");
        setRoom(1, room);
        ASSERT_TRUE(sendAnsweringTheBox(QStringLiteral("jhq_gdkc1_ks")));
        pump();
        EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("温馨提示"));
        EXPECT_EQ(uitest::lastBox().text, QStringLiteral("考场为空"));
        EXPECT_EQ(uitest::shownBoxes().size(), 1);
        EXPECT_FALSE(loginForm->isVisible());
        EXPECT_TRUE(MainForm->isVisible());
    }
}

TEST_F(ExamTest, EnteringShowsTheLoginThenTheGridAndTheFirstQuestion) {
    // Mode 4 with room 1, whose text '1-2,2-17,1-1' gives A2, B1, A1 in that order.
    start(4, 0, 1);
    EXPECT_TRUE(loginForm->isVisible());
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
    EXPECT_EQ(Ctl->FQids, (QStringList{"A2", "B1", "A1"}));

    Ctl->EnterExam(2);
    pump();
    EXPECT_FALSE(loginForm->isVisible());
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_TRUE(ExamineBForm->Timer1->isActive());
    ASSERT_EQ(QuestionButtons.size(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(QuestionButtons.at(i));
        EXPECT_EQ(QuestionButtons.at(i)->parentWidget(), ExamineBForm->SelectQuestionPanel);
        // Buttons sit 33 pixels apart from x=2: 2, 35, 68.
        EXPECT_EQ(QuestionButtons.at(i)->geometry(), QRect(2 + i * 33, 2, 29, 28));
        EXPECT_EQ(QuestionButtons.at(i)->text(), QString::number(i + 1));
    }
    EXPECT_EQ(Ctl->FPos, 1);
    // The shown question is marked "1" in the paper, and its button takes the Done colour.
    EXPECT_EQ(field("A2", "examRorW", "JtempExam"), "1");
    EXPECT_EQ(face(0), stateColour(ButtonStateDone));
    EXPECT_EQ(face(1), stateColour(ButtonStateNormal));
    EXPECT_TRUE(questionMovie()->movies().last().endsWith(QStringLiteral("A2.swf")));

    Ctl->EnterExam(3); // nothing
    EXPECT_TRUE(ExamineBForm->isVisible());
}

// The cases put the line at a height of 800: 801 keeps the taskbar and 800 hides it.
TEST_F(ExamTest, TheTaskbarGoesOnlyOnLowScreens) {
    const struct {
        QSize screen;
        bool hidden;
    } cases[] = {{{1280, 1024}, false}, {{1280, 801}, false}, {{1280, 800}, true}, {{1024, 768}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
        qv::os::Taskbar::reset();
        setScreen(c.screen);
        // Mode 5 is a random paper, here all 19 questions.
        enterExam(5);
        EXPECT_EQ(qv::os::Taskbar::isHidden(), c.hidden);
    }
}

TEST_F(ExamTest, ASecondExamShowsOnlyItsOwnButtons) {
    enterExam(5);
    ASSERT_EQ(pickerButtons().size(), 19);
    const QPointer<TCnBitBtn> earlier = QuestionButtons.at(0);
    setRoom(1, "3-1,3-2");
    enterExam(4, 1);
    // The first exam's button is deleted, not just hidden.
    EXPECT_TRUE(earlier.isNull());
    EXPECT_EQ(pickerButtons().size(), 2);
    EXPECT_NE(ExamineBForm->BitmapButton11, nullptr);
    EXPECT_EQ(ExamineBForm->BitmapButton11->parentWidget(), ExamineBForm->SelectQuestionPanel);
}

TEST_F(ExamTest, ScoresCountOnlyCompletedRows) {
    // 30 more questions make 49, so the paper is 40 questions at 2.5 each: 1 right gives 2.5, 39
    // give 97.5.
    addQuestions(30);
    struct Case {
        int completed;
        QString text;
    };
    for (const Case &c : {Case{0, "0"}, Case{1, "2.5"}, Case{39, "97.5"}, Case{40, "100"}}) {
        SCOPED_TRACE(c.completed);
        Ctl->FMode = 5;
        Ctl->FQids = Ctl->RandomExam();
        ASSERT_EQ(Ctl->FQids.size(), 40);
        // Only shown ("1") is wrong; the text "2" and the number 2 are both right.
        exec(QStringLiteral("update JtempExam set examRorW='1'"));
        // Among the first c rows, even JIDs get the number 2 and odd JIDs the text '2'; all other
        // rows stay '1'.
        exec(QStringLiteral("update JtempExam set examRorW=2 where JID<=%1 and JID%2=0").arg(c.completed));
        exec(QStringLiteral("update JtempExam set examRorW='2' where JID<=%1 and JID%2=1").arg(c.completed));
        // Frees the previous case's answer card before the next is built.
        Tview::FreeButtons(ScoreButtons);
        Ctl->ScoreExam();
        pump();
        EXPECT_TRUE(scoreCountForm->isVisible());
        EXPECT_EQ(scoreCountForm->Label2->text(), c.text);
        ASSERT_EQ(ScoreButtons.size(), 40);
        EXPECT_EQ(answerCard().size(), 40);
        const QPoint panel = scoreCountForm->Panel1->pos();
        EXPECT_EQ(ScoreButtons.at(11)->geometry(), QRect(panel.x() + 350 + 34, panel.y() + 480 + 31, 30, 28));
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(ScoreButtons.at(i)->color(),
                      stateColour(i < c.completed ? ButtonStateDone : ButtonStateFlagged))
                << i;
    }
}

// Room 1 with three questions, C01 shown.
TEST_F(ExamTest, HandInCancelLeavesTheExamAndOkScoresItAgainWithOneAnswerCard) {
    setRoom(1, "3-1,3-2,3-3");
    enterExam(4, 1);
    const TCnBitBtnArray buttons = QuestionButtons;
    const int elapsed = ExamElapsed;

    // Cancel leaves the exam as it was: timer, elapsed time, buttons and C01's state.
    handIn(qv::ui::Cancel);
    EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("交卷提示"));
    EXPECT_EQ(uitest::lastBox().text, HandInQuestion);
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Question);
    EXPECT_TRUE(ExamineBForm->Timer1->isActive());
    EXPECT_EQ(ExamElapsed, elapsed);
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_FALSE(scoreCountForm->isVisible());
    EXPECT_EQ(QuestionButtons, buttons);
    EXPECT_TRUE(ScoreButtons.isEmpty());
    EXPECT_EQ(field("C01", "examRorW", "JtempExam"), "1");

    // Nothing completed, so the score is 0.
    handIn(qv::ui::Ok);
    EXPECT_FALSE(ExamineBForm->Timer1->isActive());
    EXPECT_TRUE(scoreCountForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
    EXPECT_EQ(scoreCountForm->Label2->text(), "0");
    const QPointer<TCnBitBtn> firstCard = ScoreButtons.at(0);
    EXPECT_EQ(QuestionButtons, buttons); // the exam's grid waits for the way back

    // Back to the exam. C02 is completed, and the second hand-in replaces the first card with
    // three new buttons. One right answer gives 2.5.
    scoreCountForm->BitmapButton1Click();
    pump();
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_FALSE(scoreCountForm->isVisible());
    Ctl->NextQuestion();
    Ctl->CompleteQuestion();
    handIn(qv::ui::Ok);
    EXPECT_TRUE(firstCard.isNull());
    EXPECT_EQ(answerCard().size(), 3);
    EXPECT_EQ(scoreCountForm->Label2->text(), "2.5");
    EXPECT_EQ(ScoreButtons.at(1)->color(), stateColour(ButtonStateDone));
    EXPECT_EQ(ScoreButtons.at(0)->color(), stateColour(ButtonStateFlagged));
}

// The dropped paper table makes HandIn throw after the hand-in question is answered with Ok, and
// the exam window and its timer stay.
TEST_F(ExamTest, APaperWhoseStatesCannotBeReadIsReportedAndTheExamGoesOn) {
    enterExam(5);
    exec(QStringLiteral("drop table JtempExam"));
    uitest::answerNextBox(qv::ui::Ok);
    try {
        Ctl->HandIn();
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("试卷的答题情况无法读取")))
            << e.what();
    }
    pump();
    EXPECT_TRUE(ExamineBForm->Timer1->isActive());
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_FALSE(scoreCountForm->isVisible());
}

// With every examRorW reset to '0', the room gives C01, C02, C03, A1. C02 is completed, C01 and
// C03 are shown but left, and A1 is never shown, so the review of mode 2 holds exactly C01 and
// C03.
TEST_F(ExamTest, WhatAnExamLeavesUnscoredIsInTheNextWrongQuestionReview) {
    exec(QStringLiteral("update QuesCont set examRorW='0'"));
    setRoom(1, "3-1,3-2,3-3,1-1");
    enterExam(4, 1);
    Ctl->NextQuestion(); // C02 shown
    Ctl->CompleteQuestion();
    Ctl->NextQuestion(); // C03 shown, left
    handIn(qv::ui::Ok);
    scoreCountForm->BitmapButton2Click();
    pump();
    EXPECT_TRUE(MainForm->isVisible());
    start(2);
    QStringList review = Ctl->FQids;
    review.sort();
    EXPECT_EQ(review, (QStringList{"C01", "C03"}));
}

// The paper's two copies of one question share their state and both count, but each is reached at its own
// place: next, previous, the grid and redo walk the paper by position.
TEST_F(ExamTest, APaperThatNamesAQuestionTwiceIsWalkedByPosition) {
    setRoom(1, "3-1,3-2,3-1,3-3");
    enterExam(4, 1);
    ASSERT_EQ(Ctl->FQids, (QStringList{"C01", "C02", "C01", "C03"}));
    // The file name after the last backslash of the latest movie, for example "C01.swf".
    auto shown = [this] { return questionMovie()->movies().last().section(QLatin1Char('\\'), -1); };
    const struct {
        const char *step;
        int pos;
        const char *movie;
    } steps[] = {
        {"next", 2, "C02.swf"},     {"next", 3, "C01.swf"},     {"next", 4, "C03.swf"},
        {"previous", 3, "C01.swf"}, {"previous", 2, "C02.swf"}, {"button 3", 3, "C01.swf"},
        {"redo", 3, "C01.swf"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        uitest::reset();
        uitest::answerNextBox(qv::ui::Ok); // an end-of-paper box would be a step gone wrong
        const std::string step = s.step;
        if (step == "next")
            Ctl->NextQuestion();
        else if (step == "previous")
            Ctl->PrevQuestion();
        else if (step == "redo")
            Ctl->Redo();
        else
            QuestionButtons.at(2)->click();
        pump();
        EXPECT_TRUE(uitest::shownBoxes().isEmpty());
        uitest::reset();
        EXPECT_EQ(Ctl->FPos, s.pos);
        EXPECT_EQ(shown(), QString::fromLatin1(s.movie));
        EXPECT_TRUE(ExamineBForm->windowTitle().endsWith(QStringLiteral(" 第 %1 题").arg(s.pos)))
            << ExamineBForm->windowTitle().toStdString();
    }
    // Marking C01 at position 3 marks both copies, so two rows read '2'.
    Ctl->CompleteQuestion();
    EXPECT_EQ(Ctl->ReadField(QStringLiteral("select count(*) as n from JtempExam where examRorW='2'"),
                             QStringLiteral("n")),
              "2");
    Ctl->NextQuestion();
    EXPECT_EQ(Ctl->FPos, 4);
    handIn(qv::ui::Ok);
    // Two right rows at 2.5 each give 5.
    EXPECT_EQ(scoreCountForm->Label2->text(), "5");
}

namespace {

// Faults of the connection's own engine, while set: the end of a transaction refused (commit and
// rollback), and the exam paper's table refused to every read.
bool refuseEnd = false;
bool refusePaperRead = false;
// SQLite calls the authorizer as it prepares a statement. The globals switch the faults on and off
// because the callback is installed with no user data. It denies COMMIT and ROLLBACK while
// refuseEnd is set, denies reads of JtempExam while refusePaperRead is set, and allows everything
// else.
int faultAuthorizer(void *, int action, const char *what, const char *, const char *, const char *) {
    const std::string name = what ? what : "";
    if (refuseEnd && action == SQLITE_TRANSACTION && (name == "COMMIT" || name == "ROLLBACK"))
        return SQLITE_DENY;
    if (refusePaperRead && action == SQLITE_READ && name == "JtempExam")
        return SQLITE_DENY;
    return SQLITE_OK;
}

} // namespace

// A mark that fails where the bank has to be opened again: the mark is in neither the bank nor the paper,
// the box says how the reopen went, and the paper comes through whole, or, when it cannot be read back,
// is said to be lost at once and at the hand-in, and is never scored.
TEST_F(ExamTest, AcrossAReopenOfTheBankAMarkIsInTheBankAndThePaperOrInNeither) {
    qv::data::Connection &bank = dbForm->UniConnection1;
    bank.setBusyTimeoutMs(100);
    qv::data::Connection holder;
    holder.setDatabase(fixture.bankPath());
    holder.setEncryptionKey(qv::testing::TestKey);
    enum class Fault { EndRefused, LeftOpenAndLocked, LeftOpenAndPaperUnreadable };
    const struct {
        const char *name;
        Fault fault;
        const char *said; // how the box ends
    } cases[] = {
        {"commit and rollback refused", Fault::EndRefused, "not authorized，题库已重新打开"},
        {"a write left open, the bank locked at the reopen", Fault::LeftOpenAndLocked,
         "题库中有一项未结束的写入，题库未能重新打开：database is locked"},
        {"a write left open, the paper unreadable", Fault::LeftOpenAndPaperUnreadable,
         "题库中有一项未结束的写入，题库已重新打开；试卷的答题情况无法读取，本场考试不能评分"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same state is set for each case: the room gives A2, B1, A1, B1 is right, and A2 is
        // shown again at position 1.
        exec(QStringLiteral("update QuesCont set examRorW='0'"));
        enterExam(4, 1); // A2, B1, A1; A2 shown
        Ctl->NextQuestion();
        Ctl->CompleteQuestion(); // B1 right
        Ctl->PrevQuestion();     // A2 shown again
        ASSERT_EQ(Ctl->FPos, 1);
        const QStringList paper = paperRows();
        switch (c.fault) {
        case Fault::EndRefused:
            // The authorizer stays installed on the bank's handle; with both flags false it allows
            // everything.
            sqlite3_set_authorizer(bank.handle(), faultAuthorizer, nullptr);
            refuseEnd = true;
            break;
        case Fault::LeftOpenAndLocked:
            // The program's connection is left inside an open transaction, and the holder's
            // exclusive lock stops the reopen from getting the bank back.
            bank.executeDirect(QStringLiteral("begin;"));
            holder.executeDirect(QStringLiteral("begin exclusive;"));
            break;
        case Fault::LeftOpenAndPaperUnreadable:
            // An open transaction again, but this time the reopen succeeds and only reading the
            // paper back is refused.
            bank.executeDirect(QStringLiteral("begin;"));
            sqlite3_set_authorizer(bank.handle(), faultAuthorizer, nullptr);
            refusePaperRead = true;
            break;
        }
        const QString said = errorOf([] { Ctl->CompleteQuestion(); });
        // The flags are cleared right after the failing mark, so the checks and steps that follow
        // run without faults.
        refuseEnd = false;
        refusePaperRead = false;
        EXPECT_TRUE(said.startsWith(QStringLiteral("答题记录未能保存："))) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QString::fromUtf8(c.said))) << said.toStdString();
        if (c.fault == Fault::LeftOpenAndLocked) {
            // Until the bank answers a mark says so; then the paper is back with it.
            EXPECT_EQ(errorOf([] { Ctl->CompleteQuestion(); }),
                      QStringLiteral("答题记录未能保存：database is locked"));
            holder.rollback();
        }
        EXPECT_FALSE(bank.inTransaction());
        // The failed mark did not reach the bank: A2 is still only shown.
        EXPECT_EQ(field("A2", "examRorW"), "1");

        if (c.fault == Fault::LeftOpenAndPaperUnreadable) {
            // Once the paper is lost, every later mark fails with this text, and the bank still
            // holds "1".
            EXPECT_EQ(errorOf([] { Ctl->CompleteQuestion(); }),
                      QStringLiteral("答题记录未能保存：试卷的答题情况无法读取"));
            EXPECT_EQ(field("A2", "examRorW"), "1");
            uitest::reset();
            uitest::answerNextBox(qv::ui::Ok); // the hand-in question
            uitest::answerNextBox(qv::ui::Ok); // the report
            // Two boxes: the hand-in question and the report that the paper cannot be scored. The
            // program goes back to the main window without a score.
            Ctl->HandIn();
            ASSERT_TRUE(uitest::waitForAnswers());
            pump();
            ASSERT_EQ(uitest::shownBoxes().size(), 2);
            EXPECT_EQ(uitest::lastBox().text, QStringLiteral("试卷的答题情况无法读取，未能评分"));
            EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
            EXPECT_FALSE(scoreCountForm->isVisible());
            EXPECT_FALSE(ExamineBForm->isVisible());
            EXPECT_TRUE(MainForm->isVisible());
            continue;
        }
        EXPECT_EQ(field("A2", "examRorW", "JtempExam"), "1");
        // The reopen kept the paper row for row.
        EXPECT_EQ(paperRows(), paper);
        Ctl->CompleteQuestion();
        EXPECT_EQ(field("A2", "examRorW"), "2");
        EXPECT_EQ(field("A2", "examRorW", "JtempExam"), "2");
        handIn(qv::ui::Ok);
        // B1 and A2 right give 5.
        EXPECT_EQ(scoreCountForm->Label2->text(), "5");
        // Back to the main window, so the next case starts its exam from there.
        scoreCountForm->BitmapButton2Click();
        pump();
    }
}
