// The whole program on a fresh sample installation with the real Flash engine: a fixed exam room leaves
// the questions it showed in the wrong-question set; the wrong-question review works on them, the settings
// dialog's choice "自动" makes the next review's completion take a question out, and the dialog's two clear
// buttons, after their confirmations, empty both sets; "退出" ends the program. The bank, read through a
// connection of its own, holds each step's outcome.
#include "engine/ctlModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/Chapter.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/reRemWarn.h"
#include "screens/scoreCount.h"
#include "screens/setting.h"
#include "screens/viewModel.h"
#include "tests/e2e/E2eSupport.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace uitest = qv::ui::testing;

namespace {

using e2e::buttonDone;
using e2e::buttonNormal;
using e2e::buttonSetChanged;
using e2e::modal;
using e2e::press;
using e2e::questionUp;

bool menuBack() {
    return MainForm->isVisible() && !ChapterForm->isVisible() && !scoreCountForm->isVisible() &&
           !settingForm->isVisible();
}

bool examQuestionUp(const QString &qid) {
    return ExamineBForm->isVisible() && Ctl->FMode == 4 && questionUp(qid);
}

// A button whose click opens a modal window is clicked from the event loop, so the step that clicks it
// returns and the next one can answer the window.
bool pressOpening(QAbstractButton *button) {
    if (!button->isVisible() || !button->isEnabled())
        return false;
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    return true;
}

TEST(Review, TheExamsLeftoversAreReviewedTheSettingTakesEffectAndBothSetsAreCleared) {
    const e2e::SampleRun run;
    ASSERT_EQ(run.error(), "");
    const QString program = run.program();
    e2e::Bank bank(program);
    const auto wrongSet = [&bank] {
        return bank.column(QStringLiteral("select QID from QuesCont where examRorW='1' order by QID"));
    };
    const auto state = [&bank](const char *column, const char *qid) {
        return bank.state(QString::fromUtf8(column), QString::fromUtf8(qid));
    };

    e2e::Script script;
    QStringList leftByExam, firstReview, secondReview, thirdReview;
    QString manualSet, manualDone, removed, redoneSet, autoSet, autoDone, autoAgain, reviewNumber;
    QByteArray iniAfterChoice;
    bool removeShown = false, doneAtCreation = false, askedAboutWrongSet = false,
         askedAboutCollection = false;
    QStringList keptByNo, collectedBeforeClear;

    // A fixed room: its first three questions are shown, then it is handed in.
    script.add("room 1", e2e::menuClick(e2e::roomButton(1), [] { return loginForm->isVisible(); }));
    script.add("log in", [] { return press(loginForm->BitmapButton1); });
    script.add("the room's first question",
               [] { return examQuestionUp(QStringLiteral("Q0101")) && press(ExamineBForm->nextBtn); });
    script.add("the room's second question",
               [] { return examQuestionUp(QStringLiteral("Q0204")) && press(ExamineBForm->nextBtn); });
    script.add("hand in at the third question", [] {
        if (!examQuestionUp(QStringLiteral("Q0306")))
            return false;
        uitest::answerNextBox(qv::ui::Ok);
        return press(ExamineBForm->endBtn);
    });
    script.add("leave the score screen", [] {
        return scoreCountForm->isVisible() && !ExamineBForm->isVisible() &&
               press(scoreCountForm->BitmapButton2);
    });
    script.add("the main menu after the exam", [&] {
        if (!menuBack())
            return false;
        leftByExam = wrongSet();
        return true;
    });

    // The review by hand: a completion keeps the question in the set, the remove button takes one out.
    script.add("the wrong-question review", e2e::menuClick(e2e::WrongReviewButton, [&] {
                   if (!questionUp(QStringLiteral("Q0101")) || Ctl->FMode != 2)
                       return false;
                   firstReview = Ctl->FQids;
                   removeShown =
                       ChapterForm->removeCollBtn->isVisible() && !ChapterForm->collBtn->isVisible();
                   return true;
               }));
    script.add("the task of Q0101 in the review",
               e2e::questionTask(QStringLiteral("Q0101"), e2e::Q0101Cell, 0));
    script.add("Q0204 from its button", [&] {
        manualSet = state("examRorW", "Q0101");
        manualDone = state("errorRorW", "Q0101");
        return press(QuestionButtons.value(1));
    });
    script.add("take Q0204 out", [&] {
        if (!questionUp(QStringLiteral("Q0204")))
            return false;
        reviewNumber = ChapterForm->QuestionTitle->text();
        return press(ChapterForm->removeCollBtn);
    });
    script.add("back from the review", [&] {
        if (!buttonSetChanged(1))
            return false;
        removed = state("examRorW", "Q0204");
        return press(ChapterForm->backBtn);
    });

    // "自动" is chosen in the settings dialog.
    script.add("the settings", e2e::settingsDialog());
    script.add("choose 自动", [&] {
        if (settingForm->eOpeKindCBox->currentIndex() != 0)
            return false;
        QTest::keyClick(settingForm->eOpeKindCBox, Qt::Key_Down);
        iniAfterChoice = e2e::contents(program + QStringLiteral("/profile.ini"));
        return press(settingForm->saveBitBtn);
    });
    script.add("the main menu after the settings", menuBack);

    // The next review: the completed question's button shows it, a completion now takes it out, a redo
    // puts it back.
    script.add("the wrong-question review again", e2e::menuClick(e2e::WrongReviewButton, [&] {
                   if (!questionUp(QStringLiteral("Q0101")) || Ctl->FMode != 2)
                       return false;
                   secondReview = Ctl->FQids;
                   doneAtCreation = buttonDone(0);
                   return true;
               }));
    script.add("the task of Q0101 in the review, automatic",
               e2e::questionTask(QStringLiteral("Q0101"), e2e::Q0101Cell, 0));
    script.add("redo Q0101", [&] {
        autoSet = state("examRorW", "Q0101");
        autoDone = state("errorRorW", "Q0101");
        return press(ChapterForm->redoBtn);
    });
    script.add("the redone question", [&] {
        if (!buttonNormal(0) || !questionUp(QStringLiteral("Q0101")))
            return false;
        redoneSet = state("examRorW", "Q0101");
        return true;
    });
    script.add("the task of Q0101 in the review once more",
               e2e::questionTask(QStringLiteral("Q0101"), e2e::Q0101Cell, 0));
    script.add("back from the second review", [&] {
        autoAgain = state("examRorW", "Q0101");
        return press(ChapterForm->backBtn);
    });
    script.add("the third review", e2e::menuClick(e2e::WrongReviewButton, [&] {
                   if (!questionUp(QStringLiteral("Q0306")) || Ctl->FMode != 2)
                       return false;
                   thirdReview = Ctl->FQids;
                   return press(ChapterForm->backBtn);
               }));

    // A question is collected in chapter practice, then both sets are cleared.
    script.add("chapter 1", e2e::menuClick(e2e::chapterButton(1), [] {
                   return questionUp(QStringLiteral("Q0101")) && press(ChapterForm->collBtn);
               }));
    script.add("back from the chapter", [&] {
        if (!buttonSetChanged(0))
            return false;
        collectedBeforeClear = bank.column(QStringLiteral("select QID from QuesCont where coll=1"));
        return press(ChapterForm->backBtn);
    });
    script.add("the settings for clearing", e2e::settingsDialog());
    script.add("clear the wrong-question set", [] { return pressOpening(settingForm->clearBitBtn1); });
    script.add("不清除", [&] {
        if (!modal(reRemWarnForm))
            return false;
        askedAboutWrongSet = reRemWarnForm->Image1->pos() == QPoint(0, 0);
        return press(reRemWarnForm->BitmapButton3);
    });
    script.add("clear the wrong-question set again", [&] {
        if (!modal(settingForm))
            return false;
        keptByNo = wrongSet();
        return pressOpening(settingForm->clearBitBtn1);
    });
    script.add("清除 the wrong-question set",
               [] { return modal(reRemWarnForm) && press(reRemWarnForm->BitmapButton2); });
    script.add("clear the collection",
               [] { return modal(settingForm) && pressOpening(settingForm->clearBitBtn2); });
    script.add("清除 the collection", [&] {
        if (!modal(reRemWarnForm))
            return false;
        askedAboutCollection = reRemWarnForm->Image2->pos() == QPoint(0, 0);
        return press(reRemWarnForm->BitmapButton2);
    });
    script.add("close the settings", [] { return modal(settingForm) && press(settingForm->BitmapButton6); });

    // Both reviews are empty now.
    e2e::addEmptyReviews(script, 1);
    script.add("quit", e2e::menuClick(e2e::QuitButton, [] { return false; }));

    EXPECT_EQ(script.run(420000, true), 0);
    EXPECT_EQ(script.waitingIn(), "");

    EXPECT_EQ(leftByExam, (QStringList{"Q0101", "Q0204", "Q0306"}));
    EXPECT_EQ(firstReview, (QStringList{"Q0101", "Q0204", "Q0306"}));
    EXPECT_TRUE(removeShown);
    EXPECT_EQ(manualSet, QStringLiteral("1"));
    EXPECT_EQ(manualDone, QStringLiteral("2"));
    EXPECT_EQ(removed, QStringLiteral("0"));
    // The review's second button shows the question's own number in its chapter.
    EXPECT_EQ(reviewNumber, QStringLiteral("4"));
    EXPECT_EQ(iniAfterChoice, QByteArray("[operate]\r\nerrorOpeKind=1\r\n"));
    EXPECT_EQ(secondReview, (QStringList{"Q0101", "Q0306"}));
    EXPECT_TRUE(doneAtCreation);
    EXPECT_EQ(redoneSet, QStringLiteral("1"));
    EXPECT_EQ(autoAgain, QStringLiteral("2"));
    EXPECT_EQ(autoSet, QStringLiteral("2"));
    EXPECT_EQ(autoDone, QStringLiteral("2"));
    EXPECT_EQ(thirdReview, QStringList{"Q0306"});

    EXPECT_EQ(collectedBeforeClear, QStringList{"Q0101"});
    EXPECT_TRUE(askedAboutWrongSet);
    EXPECT_EQ(keptByNo, QStringList{"Q0306"});
    EXPECT_TRUE(askedAboutCollection);
    EXPECT_EQ(bank.value(QStringLiteral("select count(*) from QuesCont where examRorW<>'0'")), "0");
    EXPECT_EQ(bank.value(QStringLiteral("select count(*) from QuesCont where coll<>0")), "0");
    // Clearing the sets keeps what was completed in the reviews.
    EXPECT_EQ(bank.column(QStringLiteral("select QID from QuesCont where errorRorW='2'")),
              QStringList{"Q0101"});
    ASSERT_EQ(uitest::shownBoxes().size(), 3);
    EXPECT_EQ(uitest::shownBoxes().value(0).caption, QStringLiteral("交卷提示"));
    EXPECT_EQ(uitest::shownBoxes().value(1).text,
              QStringLiteral("没有可复习的错题，使用固定考场和随机考场时，"
                             "未得分的试题会进入错题复习列表中"));
    EXPECT_EQ(uitest::shownBoxes().value(2).text,
              QStringLiteral("收藏夹为空，可将练习时遇到的难题收藏，便于加强复习"));
    TKelv::SetProgramFolder({});
}

} // namespace
