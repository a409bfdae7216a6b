/*
 * Tests how the chapter controller stores the marks of a question and colours its button. Each
 * operation runs against the seeded bank, and the test reads back the QuesCont columns, the exam
 * paper table JtempExam and the button face. start and startExam open a mode's question list. run
 * carries out one operation and settles pending events, and row collects the five marking columns
 * of a question so they can be compared whole. The later tests add faults: a second connection
 * holding a lock, query_only, a renamed bank file, aborting triggers and an authorizer that denies
 * rollback. They check that the error names the failed step, that nothing is stored, that no
 * button changes colour and that no transaction stays open; each fault is undone before the next
 * case.
 */
#include "tests/engine/CtlFixture.h"

#include "engine/Kelv.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/Chapter.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TestBank.h"

// The header supplies sqlite3_set_authorizer and the SQLITE_TRANSACTION, SQLITE_DENY and SQLITE_OK
// codes that rollbackAuthorizer uses on the engine's own connection handle.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QTimer>
#include <QWidget>

#include <memory>

using qv::testing::errorOf;

namespace {

// The five marking columns of one QuesCont row, as strings in the order row() reads them; the
// defaulted == lets EXPECT_EQ compare whole rows, so a stray write to any column fails the case.
struct Row {
    QString chapRorW, errorRorW, collRorW, examRorW, coll;
    bool operator==(const Row &) const = default;
};

// Lets gtest print a mismatched Row with each column labelled, instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Row &r) {
    return os << "chap " << r.chapRorW.toStdString() << " error " << r.errorRorW.toStdString() << " coll "
              << r.collRorW.toStdString() << " exam " << r.examRorW.toStdString() << " coll-member "
              << r.coll.toStdString();
}

// The operations run() can drive; in the refused-write test Flag and Collect also pick, when mode
// is 0, between clearing the wrong-question set and clearing the collection.
enum class Op { Complete, Redo, Remove, Collect, Flag };

// Text for SCOPED_TRACE messages; Op::Flag reaches the default branch and yields "flag".
const char *name(Op op) {
    switch (op) {
    case Op::Complete:
        return "complete";
    case Op::Redo:
        return "redo";
    case Op::Remove:
        return "remove";
    case Op::Collect:
        return "collect";
    default:
        return "flag";
    }
}

} // namespace

// Fixture for the marking tests, adding a row reader, an operation runner and an exam paper with
// its button grid on top of CtlTest.
class MarkingTest : public CtlTest {
protected:
    // One field() read per column, taken from the committed state as the controller's connection
    // sees it.
    Row row(const QString &qid) {
        return {field(qid, "chapRorW"), field(qid, "errorRorW"), field(qid, "collRorW"),
                field(qid, "examRorW"), field(qid, "coll")};
    }
    // Each operation acts on the controller's current question; pump() afterwards lets queued
    // events finish, so button colours and deferred work are settled before the test reads them.
    void run(Op op) {
        switch (op) {
        case Op::Complete:
            Ctl->CompleteQuestion();
            break;
        case Op::Redo:
            Ctl->Redo();
            break;
        case Op::Remove:
            Ctl->RemoveFromSet();
            break;
        case Op::Collect:
            // Always passes "1", which adds the current question to the collection; no test calls
            // it with another value.
            Ctl->SetCollection(QStringLiteral("1"));
            break;
        case Op::Flag:
            Ctl->FlagQuestion();
            break;
        }
        pump();
    }
    // An exam paper as the exam entry leaves it: the paper in JtempExam and its grid on a picker.
    void startExam(int mode) {
        start(mode, 0, 1);
        // The grid needs a live parent, so the picker is kept in a member until the test frees the
        // buttons and resets it.
        picker = std::make_unique<QWidget>();
        // One button per question of the paper, so button i matches FQids[i].
        QuestionButtons = TCnBitBtnArray(Ctl->FQids.size());
        Tview::CreateButtonGrid(QuestionButtons, picker.get(), 2, 2, 3, 4, 10, 29, 28);
        // FPos counts from 1: FPos 1 is FQids[0] and button 0, and FPos 2 is FQids[1] and button
        // 1.
        Ctl->FPos = 1;
    }
    // Parent of the exam button grid; each exam test frees the buttons with FreeButtons before
    // resetting this.
    std::unique_ptr<QWidget> picker;
};

// Runs every operation in each mode from the same seeded state and checks the current question's
// five columns, an untouched question and the first button's colour.
TEST_F(MarkingTest, EveryOperationWritesItsModesColumnsAndColoursTheButton) {
    // Before each case A2 and B1 are in the wrong-question set, A3 and C01 in the collection, every state
    // "0".
    struct Case {
        int mode;
        // Asserted before the operation, so the row checks read the question the operation acted
        // on.
        QString qid; // the first question of the mode's list
        Op op;
        // Value stored by writeErrorOpeKind before the session starts; an empty string is written
        // as it stands.
        QString errorOpeKind;
        Row after;
        // Button state whose colour face(0) must show after the operation.
        int colour;
    };
    // Example: in review mode 2, completing A2 with errorOpeKind "1" sets errorRorW to 2 and
    // examRorW to 2. With "", "0" or "yes" examRorW stays 1, so only "1" counts as answered right.
    // Redo with "1" puts errorRorW back to 0 and keeps examRorW 1. Remove sets examRorW to 0 and
    // colours the button as a changed set.
    const Case cases[] = {
        // chapter 1 practice: A1 first
        {1, "A1", Op::Complete, "", {"2", "0", "0", "0", "0"}, ButtonStateDone},
        {1, "A1", Op::Redo, "", {"0", "0", "0", "0", "0"}, ButtonStateNormal},
        {1, "A1", Op::Remove, "", {"0", "0", "0", "0", "0"}, ButtonStateNormal},
        {1, "A1", Op::Collect, "", {"0", "0", "0", "0", "1"}, ButtonStateSetChanged},
        // wrong-question review: A2 first
        {2, "A2", Op::Complete, "", {"0", "2", "0", "1", "0"}, ButtonStateDone},
        {2, "A2", Op::Complete, "0", {"0", "2", "0", "1", "0"}, ButtonStateDone},
        {2, "A2", Op::Complete, "1", {"0", "2", "0", "2", "0"}, ButtonStateDone},
        {2, "A2", Op::Complete, "yes", {"0", "2", "0", "1", "0"}, ButtonStateDone},
        {2, "A2", Op::Redo, "1", {"0", "0", "0", "1", "0"}, ButtonStateNormal},
        {2, "A2", Op::Remove, "", {"0", "0", "0", "0", "0"}, ButtonStateSetChanged},
        // collection review: A3 first
        {3, "A3", Op::Complete, "1", {"0", "0", "2", "0", "1"}, ButtonStateDone},
        {3, "A3", Op::Redo, "", {"0", "0", "0", "0", "1"}, ButtonStateNormal},
        {3, "A3", Op::Remove, "", {"0", "0", "0", "0", "0"}, ButtonStateSetChanged},
        {3, "A3", Op::Collect, "", {"0", "0", "0", "0", "1"}, ButtonStateSetChanged},
    };
    // Every case reseeds the bank, opens a session, runs one operation, checks it, then hands in
    // so the next case starts fresh.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << name(c.op) << " errorOpeKind '"
                                        << c.errorOpeKind.toStdString() << "'");
        // Resets every state and set membership, so a case never inherits what the previous case
        // wrote.
        exec(QStringLiteral("update QuesCont set chapRorW='0', errorRorW='0', collRorW='0';"
                            "update QuesCont set examRorW='1' where QID in ('A2','B1');"
                            "update QuesCont set examRorW='0' where QID not in ('A2','B1');"
                            "update QuesCont set coll=1 where QID in ('A3','C01');"
                            "update QuesCont set coll=0 where QID not in ('A3','C01');"));
        writeErrorOpeKind(c.errorOpeKind);
        start(c.mode, 1);
        // ASSERT stops the case if the mode's list opens elsewhere, since every later check would
        // read the wrong row.
        ASSERT_EQ(Ctl->FQids.value(0), c.qid);
        // C05 is in neither the wrong-question set nor the collection; its row must be the same
        // after the operation.
        const Row other = row(QStringLiteral("C05"));
        run(c.op);
        EXPECT_EQ(row(c.qid), c.after);
        EXPECT_EQ(row(QStringLiteral("C05")), other);
        EXPECT_EQ(face(0), stateColour(c.colour));
        // HandIn ends the session; pump lets its work finish before the next case reseeds.
        Ctl->HandIn();
        pump();
    }
}

// Changes the setting between two completions in one review to show it is read again at each
// completion, not fixed when the session starts.
TEST_F(MarkingTest, ErrorOpeKindIsReadAtEveryCompletion) {
    // Clearing B1's picture keeps NextQuestion from raising the box for a picture that cannot be
    // loaded.
    exec(QStringLiteral("update QuesCont set askPic='' where QID='B1'"));
    writeErrorOpeKind(QStringLiteral("0"));
    start(2);
    Ctl->CompleteQuestion(); // A2
    // With "0" the completion leaves examRorW at 1, so A2 stays in the set.
    EXPECT_EQ(field("A2", "examRorW"), "1");
    writeErrorOpeKind(QStringLiteral("1"));
    Ctl->NextQuestion(); // B1
    Ctl->CompleteQuestion();
    // With "1" the completion sets examRorW to 2.
    EXPECT_EQ(field("B1", "examRorW"), "2");
    // Both stay in the running review; only A2 is in the next one.
    EXPECT_EQ(Ctl->FQids, (QStringList{"A2", "B1"}));
    // After hand-in the new review is built from the stored states, so B1, now at 2, drops out.
    Ctl->HandIn();
    start(2);
    EXPECT_EQ(Ctl->FQids, (QStringList{"A2"}));
}

// Sends the movie command in two cases: only the all-lowercase "completed" marks the question.
TEST_F(MarkingTest, TheMoviesCompletedMarksTheQuestionCaseSensitively) {
    start(1, 1);
    questionMovie()->sendCommand(QStringLiteral("Completed"));
    pump();
    EXPECT_EQ(field("A1", "chapRorW"), "0");
    questionMovie()->sendCommand(QStringLiteral("completed"));
    pump();
    EXPECT_EQ(field("A1", "chapRorW"), "2");
    EXPECT_EQ(face(0), stateColour(ButtonStateDone));
}

TEST_F(MarkingTest, ExamMarksWriteBothTablesAndLockACompletedQuestion) {
    // A random paper may open on any question: none may bring up the box of a picture that cannot be loaded.
    exec(QStringLiteral("update QuesCont set askPic='' where askPic is null"));
    // Runs once for each exam mode, 4 and 5, from a fresh paper each time.
    for (int mode : {4, 5}) {
        SCOPED_TRACE(mode);
        startExam(mode);
        const QString first = Ctl->FQids.at(0);
        // Clears the movie's records, so the request count below covers only this test's two
        // ShowQuestion calls.
        questionMovie()->clearRecords();
        // Showing an exam question marks it started in both tables, sets ansDo on the paper and
        // colours its button as done.
        Ctl->ShowQuestion(first);
        EXPECT_EQ(field(first, "examRorW"), "1");
        EXPECT_EQ(field(first, "examRorW", "JtempExam"), "1");
        EXPECT_EQ(field(first, "ansDo", "JtempExam"), "1");
        EXPECT_EQ(face(0), stateColour(ButtonStateDone));
        EXPECT_TRUE(ChapterForm->ShockwaveFlash1->isEnabled());

        Ctl->CompleteQuestion();
        EXPECT_EQ(field(first, "examRorW"), "2");
        EXPECT_EQ(field(first, "examRorW", "JtempExam"), "2");

        // A completed question is shown locked, not marked again, and still told it runs in an exam.
        Ctl->FlagQuestion();
        Ctl->ShowQuestion(first);
        EXPECT_FALSE(ChapterForm->ShockwaveFlash1->isEnabled());
        EXPECT_EQ(field(first, "examRorW", "JtempExam"), "2");
        EXPECT_EQ(face(0), stateColour(ButtonStateFlagged));
        // Each of the two ShowQuestion calls sends OperationType "3", the first and the locked one
        // alike, giving 2.
        int examRequests = 0;
        for (const auto &r : questionMovie()->requests())
            examRequests += r.name == QLatin1String("OperationType") && r.argument == QLatin1String("3");
        EXPECT_EQ(examRequests, 2);

        // Redo reopens it.
        Ctl->Redo();
        EXPECT_TRUE(ChapterForm->ShockwaveFlash1->isEnabled());
        EXPECT_EQ(field(first, "examRorW"), "1");
        EXPECT_EQ(field(first, "examRorW", "JtempExam"), "1");
        EXPECT_EQ(face(0), stateColour(ButtonStateDone));

        // Removing does nothing in an exam.
        Ctl->RemoveFromSet();
        EXPECT_EQ(field(first, "examRorW"), "1");

        // Leaving the exam re-enables the movie; the buttons are freed before the picker that
        // parents them is destroyed.
        Ctl->BackToMain();
        EXPECT_TRUE(ChapterForm->ShockwaveFlash1->isEnabled());
        Tview::FreeButtons(QuestionButtons);
        picker.reset();
        pump();
    }
}

// Checks that ShowAnswer sends its request only while the question itself is on screen, not after
// a demonstration replaced it.
TEST_F(MarkingTest, ShowAnswerWaitsUntilTheQuestionIsShownAgainAfterTheDemonstration) {
    start(1, 1);
    // Counts OperationType "1" requests, the answer requests, since the records were last cleared.
    auto answers = [this] {
        int n = 0;
        for (const auto &r : questionMovie()->requests())
            n += r.name == QLatin1String("OperationType") && r.argument == QLatin1String("1");
        return n;
    };
    Ctl->ShowAnswer(ChapterForm->ShockwaveFlash1);
    EXPECT_EQ(answers(), 1);
    questionMovie()->clearRecords();
    // The demonstration loads xx.swf and then the question's own movie from the data folder, and
    // ends with an OperationType "2" request.
    Ctl->PlayDemo(ChapterForm->ShockwaveFlash1);
    EXPECT_TRUE(PlayPressed);
    EXPECT_EQ(questionMovie()->movies(),
              (QStringList{"xx.swf", TKelv::ProgramFolder() + QStringLiteral("data\\A1.swf")}));
    ASSERT_FALSE(questionMovie()->requests().isEmpty());
    EXPECT_EQ(questionMovie()->requests().last().argument, QStringLiteral("2"));
    Ctl->ShowAnswer(ChapterForm->ShockwaveFlash1);
    // No answer request while the demonstration state holds.
    EXPECT_EQ(answers(), 0);

    // Previous at the first question counts as showing it again.
    qv::ui::testing::answerNextBox(qv::ui::Ok);
    Ctl->PrevQuestion();
    EXPECT_FALSE(PlayPressed);
    Ctl->ShowAnswer(ChapterForm->ShockwaveFlash1);
    EXPECT_EQ(answers(), 1);
}

// Clears each set in turn and checks that only that set's column changes.
TEST_F(MarkingTest, ClearingASetTouchesOnlyItsColumn) {
    // C03 gets a chapter mark and a wrong mark, so the test can see ClearWrongSet reset the second
    // and keep the first.
    exec(QStringLiteral("update QuesCont set examRorW='2', chapRorW='2' where QID='C03'"));
    const Row before = row(QStringLiteral("C03"));
    Ctl->ClearWrongSet();
    for (const QString qid : {"A2", "B1", "C03"})
        EXPECT_EQ(field(qid, "examRorW"), "0") << qid.toStdString();
    // The collection is untouched until ClearCollection runs.
    EXPECT_EQ(field("A3", "coll"), "1");
    Ctl->ClearCollection();
    EXPECT_EQ(field("A3", "coll"), "0");
    EXPECT_EQ(field("C01", "coll"), "0");
    EXPECT_EQ(row(QStringLiteral("C03")).chapRorW, before.chapRorW);
}

// Holds a write lock from a second connection and checks that each write throws without
// recolouring, then succeeds once the lock is gone.
TEST_F(MarkingTest, AWriteTheBankRefusesIsReportedAndColoursNothing) {
    start(1, 1);
    dbForm->UniConnection1.close();
    // With a 100 ms busy timeout a write blocked by the other connection fails quickly with
    // "database is locked" instead of waiting long.
    dbForm->UniConnection1.setBusyTimeoutMs(100);
    Ctl->CreateExamTable();

    qv::data::Connection other;
    other.setDatabase(fixture.bankPath());
    other.setEncryptionKey(qv::testing::TestKey);
    // begin immediate takes the write lock, and the dummy update keeps the transaction busy until
    // the rollback below.
    other.executeDirect(QStringLiteral("begin immediate; update QuesCont set ask=ask where QID='C12';"));

    const QColor before = face(0);
    EXPECT_THROW(Ctl->CompleteQuestion(), std::exception);
    EXPECT_EQ(face(0), before);
    EXPECT_THROW(Ctl->SetCollection(QStringLiteral("1")), std::exception);
    EXPECT_EQ(face(0), before);
    EXPECT_THROW(Ctl->Redo(), std::exception);
    EXPECT_THROW(Ctl->ClearWrongSet(), std::exception);
    EXPECT_THROW(Ctl->ClearCollection(), std::exception);

    // Releasing the lock lets the same completion store chapRorW 2 and colour the button as done.
    other.executeDirect(QStringLiteral("rollback;"));
    EXPECT_EQ(field("A1", "chapRorW"), "0");
    Ctl->CompleteQuestion();
    EXPECT_EQ(field("A1", "chapRorW"), "2");
    EXPECT_EQ(face(0), stateColour(ButtonStateDone));
}

// Each write of the sets and the collection that the bank refuses comes to the candidate in one box that
// says what was not stored, then the engine's own words; nothing is stored and no button changes colour.
TEST_F(MarkingTest, ASetOrCollectionWriteTheBankRefusesSaysWhatWasNotStored) {
    // Short busy timeout so the locked case fails after about 100 ms.
    dbForm->UniConnection1.setBusyTimeoutMs(100);
    qv::data::Connection holder;
    holder.setDatabase(fixture.bankPath());
    holder.setEncryptionKey(qv::testing::TestKey);
    const QString bank = fixture.bankPath();
    const QString away = bank + QStringLiteral(".away");
    // Each fault paired with the engine text that must follow the step's own words in the box.
    const struct {
        const char *fault;
        const char *engineText;
    } faults[] = {
        {"locked", "database is locked"},
        {"read-only", "attempt to write a readonly database"},
        {"missing", "unable to open database file"},
    };
    const struct {
        const char *name;
        int mode; // 0: from the settings dialog, no question screen
        Op op;
        const char *said;
    } writes[] = {
        {"collect in practice", 1, Op::Collect, "收藏未能保存："},
        {"redo in the collection", 3, Op::Redo, "收藏未能保存："},
        {"remove from the wrong-question set", 2, Op::Remove, "未能移出错题："},
        {"remove from the collection", 3, Op::Remove, "未能移出收藏夹："},
        {"clear the wrong-question set", 0, Op::Flag, "错题未能清除："},
        {"clear the collection", 0, Op::Collect, "收藏夹未能清空："},
    };
    // One string of QID, examRorW and coll for every row in QID order; any change to set or
    // collection membership anywhere changes it.
    const auto snapshot = [this] {
        return Ctl->ReadField(QStringLiteral("select group_concat(QID||examRorW||coll, ',') as s from "
                                             "(select * from QuesCont order by QID)"),
                              QStringLiteral("s"));
    };
    for (const auto &f : faults) {
        for (const auto &w : writes) {
            SCOPED_TRACE(std::string(f.fault) + ", " + w.name);
            const std::string fault = f.fault;
            // Mode 0 runs the clears as the settings dialog does, with no question screen and so
            // no button to check.
            if (w.mode != 0)
                start(w.mode, 1);
            const QString before = snapshot();
            const QColor face0 = w.mode != 0 ? face(0) : QColor();
            // Locked: the holder takes the write lock. Read-only: query_only on the engine's
            // connection. Missing: the bank is closed and its file moved away, so reopening fails.
            if (fault == "locked") {
                holder.executeDirect(QStringLiteral("begin immediate;"));
            } else if (fault == "read-only") {
                dbForm->UniConnection1.executeDirect(QStringLiteral("pragma query_only=1;"));
            } else {
                dbForm->UniConnection1.close();
                ASSERT_TRUE(QFile::rename(bank, away));
            }

            // As a click runs it: the error reaches the application's own report.
            qv::ui::testing::reset();
            qv::ui::testing::answerNextBox(qv::ui::Ok);
            // Posted to the event loop as a click would be, so the exception reaches the
            // application's report box rather than this test. waitForAnswers returns once the
            // queued Ok answered that box.
            QTimer::singleShot(0, [this, &w] {
                if (w.mode != 0)
                    run(w.op);
                else if (w.op == Op::Flag)
                    Ctl->ClearWrongSet();
                else
                    Ctl->ClearCollection();
            });
            ASSERT_TRUE(qv::ui::testing::waitForAnswers());
            pump();

            // The fault is undone before the assertions, so a failed ASSERT cannot leave the bank
            // locked, read-only or moved for later cases.
            if (fault == "locked") {
                holder.rollback();
            } else if (fault == "read-only") {
                dbForm->UniConnection1.executeDirect(QStringLiteral("pragma query_only=0;"));
            } else {
                ASSERT_TRUE(QFile::rename(away, bank));
            }
            // Exactly one box: the step's words followed directly by the engine text, with an
            // error icon.
            ASSERT_EQ(qv::ui::testing::shownBoxes().size(), 1);
            EXPECT_EQ(qv::ui::testing::lastBox().icon, qv::ui::Icon::Error);
            EXPECT_EQ(qv::ui::testing::lastBox().text,
                      QString::fromUtf8(w.said) + QString::fromUtf8(f.engineText));
            EXPECT_EQ(snapshot(), before);
            if (w.mode != 0) {
                EXPECT_EQ(face(0), face0);
                Ctl->HandIn();
                pump();
            }
        }
    }
}

// The reads after a click say which step could not read its question.
TEST_F(MarkingTest, ADemonstrationOrARedoThatCannotReadTheQuestionSaysSo) {
    // Makes the reads that follow a click fail and checks that each error names its step.
    start(1, 1);
    dbForm->UniConnection1.setBusyTimeoutMs(100);
    qv::data::Connection holder;
    holder.setDatabase(fixture.bankPath());
    holder.setEncryptionKey(qv::testing::TestKey);
    // begin exclusive also blocks reads, so the demonstration's read of the question fails with
    // "database is locked".
    holder.executeDirect(QStringLiteral("begin exclusive;"));
    EXPECT_EQ(errorOf([] { Ctl->PlayDemo(ChapterForm->ShockwaveFlash1); }),
              QStringLiteral("无法读取演示影片：database is locked"));
    holder.rollback();

    // The redo's mark is stored; showing the question again is what fails.
    exec(QStringLiteral(
        "update QuesCont set chapRorW='2' where QID='A1'; alter table chap rename to chapter;"));
    EXPECT_EQ(errorOf([] { Ctl->Redo(); }), QStringLiteral("无法重新显示本题：no such table: chap"));
    // The redo's reset of chapRorW to 0 stayed stored even though showing the question failed.
    EXPECT_EQ(field("A1", "chapRorW"), "0");
    // Restores the table name, since later tests read chap.
    exec(QStringLiteral("alter table chapter rename to chap;"));
}

// Completing a review question writes examRorW and then errorRorW; a refusal of the second must
// undo the first.
TEST_F(MarkingTest, BothWritesOfAReviewCompletionLandOrNeither) {
    writeErrorOpeKind(QStringLiteral("1"));
    start(2);
    ASSERT_EQ(Ctl->FQids.value(0), QStringLiteral("A2"));
    const QColor before = face(0);
    // The second write is refused after the first has run.
    exec(QStringLiteral("create trigger refuse after update of errorRorW on QuesCont "
                        "begin select raise(abort, 'errorRorW refused'); end;"));
    EXPECT_EQ(errorOf([] { Ctl->CompleteQuestion(); }),
              QStringLiteral("答题记录未能保存：errorRorW refused"));
    // Both columns keep their values from before the refusal, and the button keeps its colour.
    EXPECT_EQ(field("A2", "examRorW"), "1");
    EXPECT_EQ(field("A2", "errorRorW"), "0");
    EXPECT_EQ(face(0), before);
    EXPECT_FALSE(dbForm->UniConnection1.inTransaction());

    exec(QStringLiteral("drop trigger refuse"));
    // With the trigger dropped and errorOpeKind "1", both columns become "2".
    Ctl->CompleteQuestion();
    EXPECT_EQ(field("A2", "examRorW"), "2");
    EXPECT_EQ(field("A2", "errorRorW"), "2");
}

namespace {

// Refuses the connection's "rollback" while set, as a rollback the engine cannot carry out.
bool refuseRollback = false;
// Denies only a ROLLBACK transaction statement, and only while refuseRollback is set. SQLite then
// fails that statement with "not authorized", and every other action is allowed.
int rollbackAuthorizer(void *, int action, const char *what, const char *, const char *, const char *) {
    return refuseRollback && action == SQLITE_TRANSACTION && what && std::string(what) == "ROLLBACK"
               ? SQLITE_DENY
               : SQLITE_OK;
}

} // namespace

// A mark writes only in a transaction of its own. One found open (a write that never ended), or one whose
// rollback failed, is reported and the bank is opened afresh, so no later mark lands in a transaction that
// never commits; the exam paper, a table of the connection, comes through with its states.
TEST_F(MarkingTest, AMarkNeverJoinsOrLeavesBehindATransactionThatDoesNotCommit) {
    // A separate connection sees only committed data, so a mark left inside a transaction that
    // never commits reads as "0" here.
    qv::data::Connection reader;
    reader.setDatabase(fixture.bankPath());
    reader.setEncryptionKey(qv::testing::TestKey);
    const auto committed = [&reader](const QString &qid, const QString &column) {
        qv::data::Query q(reader);
        q.setSql(QStringLiteral("select ") + column + QStringLiteral(" from QuesCont where QID=:qid"));
        q.bindValue(QStringLiteral("qid"), qid);
        q.open();
        return q.fieldAsString(column);
    };
    qv::data::Connection &bank = dbForm->UniConnection1;
    // Both faults run in practice mode 1 and exam mode 4.
    for (const char *fault : {"open on entry", "rollback refused"}) {
        for (const int mode : {1, 4}) {
            SCOPED_TRACE(testing::Message() << fault << ", mode " << mode);
            const bool onEntry = std::string(fault) == "open on entry";
            if (mode == 1)
                start(1, 1);
            else
                startExam(4);
            // Second question: FQids[1] and button 1.
            Ctl->FPos = 2;
            const QString qid = Ctl->FQids.at(1);
            const QString column = mode == 1 ? QStringLiteral("chapRorW") : QStringLiteral("examRorW");
            if (mode == 4)
                exec(QStringLiteral("update JtempExam set examRorW=2, ansDo=1 where JID=1"));
            const QString paperBefore = field(Ctl->FQids.at(0), "examRorW", "JtempExam");
            const QColor before = face(1);
            if (onEntry) {
                // Leaves a transaction open with an uncommitted edit of C12; the mark must report
                // it and not write inside it.
                bank.executeDirect(QStringLiteral("begin; update QuesCont set ask='stray' where QID='C12';"));
            } else {
                // Every QuesCont update aborts and the engine's rollback is denied, so the error
                // must carry both "mark refused" and "not authorized".
                exec(QStringLiteral("create trigger refuse before update on QuesCont "
                                    "begin select raise(abort, 'mark refused'); end;"));
                sqlite3_set_authorizer(bank.handle(), rollbackAuthorizer, nullptr);
                refuseRollback = true;
            }

            try {
                Ctl->CompleteQuestion();
                ADD_FAILURE() << "no error";
            } catch (const std::exception &e) {
                const QString text = QString::fromUtf8(e.what());
                EXPECT_TRUE(text.startsWith(QStringLiteral("答题记录未能保存："))) << e.what();
                if (!onEntry) {
                    EXPECT_TRUE(text.contains(QStringLiteral("mark refused"))) << e.what();
                    EXPECT_TRUE(text.contains(QStringLiteral("not authorized"))) << e.what();
                }
            }
            // Cleared before the checks, so the reopened connection and any later rollback are
            // allowed again.
            refuseRollback = false;
            EXPECT_FALSE(bank.inTransaction());
            EXPECT_EQ(face(1), before);
            if (!onEntry)
                exec(QStringLiteral("drop trigger refuse"));
            // C12 is back to its seeded text: the stray edit was rolled back and never committed.
            EXPECT_EQ(field("C12", "ask"), "题12");
            EXPECT_EQ(committed(qid, column), "0");

            // After the fault the same completion commits, as the reader connection shows.
            Ctl->CompleteQuestion();
            EXPECT_EQ(committed(qid, column), "2");
            EXPECT_EQ(face(1), stateColour(ButtonStateDone));
            if (mode == 4) {
                EXPECT_EQ(field(Ctl->FQids.at(0), "examRorW", "JtempExam"), paperBefore);
                EXPECT_EQ(field(qid, "examRorW", "JtempExam"), "2");
                // The paper still lists FQids in JID order, so the reopened bank kept the whole
                // paper.
                EXPECT_EQ(Ctl->ReadField(QStringLiteral("select group_concat(QID) as q from "
                                                        "(select QID from JtempExam order by JID)"),
                                         QStringLiteral("q")),
                          Ctl->FQids.join(QLatin1Char(',')));
            }
            Ctl->BackToMain();
            Tview::FreeButtons(QuestionButtons);
            picker.reset();
            // Resets both columns, so the next iteration starts from unmarked questions.
            exec(QStringLiteral("update QuesCont set chapRorW='0', examRorW='0'"));
            pump();
        }
    }
}

// A locked bank, a read-only one, and a paper row the engine refuses after the bank's row was written.
TEST_F(MarkingTest, AnExamMarkThatCannotBeStoredChangesNeitherTableNorTheButton) {
    dbForm->UniConnection1.setBusyTimeoutMs(100);
    qv::data::Connection holder;
    holder.setDatabase(fixture.bankPath());
    holder.setEncryptionKey(qv::testing::TestKey);
    const struct {
        const char *fault;
        const char *engineText;
    } cases[] = {
        {"locked", "database is locked"},
        {"read-only", "attempt to write a readonly database"},
        {"paper refused", "paper row refused"},
    };
    // Each case shows and flags A2, adds a fault, and checks that completion, redo and the movie's
    // command all fail leaving both tables and the button alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string fault = c.fault;
        startExam(4); // A2, B1, A1
        // Showing the first question puts A2 at 1 in the paper; flagging gives its button the
        // flagged colour checked later.
        Ctl->ShowQuestionAt(1);
        Ctl->FlagQuestion();
        ASSERT_EQ(field("A2", "examRorW", "JtempExam"), "1");
        // The number of movie loads so far, so the test can tell whether the failed redo loaded
        // the question again.
        const qsizetype loads = questionMovie()->movies().size();
        if (fault == "locked")
            holder.executeDirect(QStringLiteral("begin immediate;"));
        else if (fault == "read-only")
            dbForm->UniConnection1.executeDirect(QStringLiteral("pragma query_only=1;"));
        else
            exec(QStringLiteral("create temp trigger refuse before update on JtempExam "
                                "begin select raise(abort, 'paper row refused'); end;"));

        // Completion and redo both fail with the same prefix and the engine text.
        for (const bool redo : {false, true}) {
            EXPECT_EQ(errorOf([&] { redo ? Ctl->Redo() : Ctl->CompleteQuestion(); }),
                      QStringLiteral("答题记录未能保存：") + QString::fromUtf8(c.engineText));
        }
        // The movie's own command is reported in the program's language as well.
        qv::ui::testing::reset();
        qv::ui::testing::answerNextBox(qv::ui::Ok);
        // The movie's command goes through the report box rather than the test, so it is answered
        // with Ok and only the box is checked.
        questionMovie()->sendCommand(QStringLiteral("completed"));
        ASSERT_TRUE(qv::ui::testing::waitForAnswers());
        EXPECT_EQ(qv::ui::testing::lastBox().icon, qv::ui::Icon::Error);
        EXPECT_TRUE(qv::ui::testing::lastBox().text.startsWith(QStringLiteral("答题记录未能保存：")));

        if (fault == "locked")
            holder.rollback();
        else if (fault == "read-only")
            dbForm->UniConnection1.executeDirect(QStringLiteral("pragma query_only=0;"));
        else
            exec(QStringLiteral("drop trigger refuse"));
        EXPECT_EQ(field("A2", "examRorW"), "1");
        EXPECT_EQ(field("A2", "examRorW", "JtempExam"), "1");
        EXPECT_EQ(field("A2", "ansDo", "JtempExam"), "1");
        EXPECT_EQ(face(0), stateColour(ButtonStateFlagged));
        EXPECT_EQ(questionMovie()->movies().size(), loads); // a failed redo shows nothing again

        // With the fault removed the same completion stores 2 in both tables and colours the
        // button as done.
        Ctl->CompleteQuestion();
        EXPECT_EQ(field("A2", "examRorW"), "2");
        EXPECT_EQ(field("A2", "examRorW", "JtempExam"), "2");
        EXPECT_EQ(face(0), stateColour(ButtonStateDone));
        Ctl->BackToMain();
        Tview::FreeButtons(QuestionButtons);
        picker.reset();
        exec(QStringLiteral("update QuesCont set examRorW='0'"));
        pump();
    }
}
