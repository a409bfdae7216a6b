// The whole program on a fresh sample installation with the real Flash engine: the update offer is put
// off, and a chapter is practised from the main menu through its questions with next, previous and the
// question buttons; tasks are carried out with the mouse, with the help of the answer and of the
// demonstration, redone and collected; the collection review then holds what the practice collected; on a
// screen of the bank's size the floating practice window and its picker take over, and the main movie's cross
// ends the program. The bank, read through a connection of its own, holds what the candidate did.
#include "engine/ctlModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/Main.h"
#include "screens/viewModel.h"
#include "tests/e2e/E2eSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace uitest = qv::ui::testing;

namespace {

using e2e::buttonDone;
using e2e::buttonNormal;
using e2e::buttonSetChanged;
using e2e::press;
using e2e::questionUp;

TShockwaveFlash *questionMovie() {
    return ChapterForm->ShockwaveFlash1;
}

bool menuBack() {
    return MainForm->isVisible() && !ChapterForm->isVisible();
}

// Only the current question's button has a border.
bool onlyCurrentFramed() {
    for (int i = 0; i < QuestionButtons.size(); ++i)
        if (!QuestionButtons[i] || QuestionButtons[i]->flatBorder() != (i == Ctl->FPos - 1))
            return false;
    return true;
}

// A form task whose OK is clicked again and again while the demonstration plays: it completes only while
// the demonstration has filled in the answer.
e2e::Script::Step duringDemo(const QString &qid, int index) {
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock, qid, index] {
        if (buttonDone(index))
            return true;
        if (!PlayPressed || !questionUp(qid))
            return false;
        if (!clock->isValid() || clock->elapsed() > 300) {
            e2e::click(questionMovie(), e2e::FormOk);
            clock->start();
        }
        return false;
    };
}

TEST(Practice, AChapterIsWorkedThroughAndWhatItCollectedIsReviewed) {
    const e2e::SampleRun run;
    ASSERT_EQ(run.error(), "");
    const QString program = run.program();
    e2e::Bank bank(program);

    e2e::Script script;
    QStringList chapterList, collected, collectedLater;
    QString questionText, afterTask, afterRedo, afterSecondTask, numberShown, removedState, redoneState;
    bool framed = true, secondAnswerShown = false, thirdByPicker = false, collectButtons = false;
    bool greenAfterCollect = false, removeGreen = false, doneAtCreation = false, normalAfterRedo = false;
    std::vector<bool> chapterAgain;
    bool onPicker = false, pickerClosed = false, typedDone = false;
    const auto check = [&framed] {
        framed = framed && onlyCurrentFramed();
        return true;
    };

    // The program's offer of an update (the sample's menu knows no newer version, so it is made here) is
    // put off with "以后再说": nothing is asked, and the menu's buttons are free again.
    script.add("the update offer", [] {
        if (!MainForm || !MainForm->isVisible() || !e2e::menuRunning())
            return false;
        Ctl->OfferUpdate(MainForm->ShockwaveFlash1);
        return true;
    });
    script.add("以后再说", e2e::clickUntil([] { return MainForm->ShockwaveFlash1; }, e2e::UpdateLaterButton,
                                           [] { return true; }, [] { return UpdateOfferAnswered; }));

    // The chapter: Q0101 completed, redone and completed again, then collected.
    script.add("chapter 1", e2e::menuClick(e2e::chapterButton(1), [&] {
                   if (!questionUp(QStringLiteral("Q0101")))
                       return false;
                   chapterList = Ctl->FQids;
                   if (ChapterForm->Memo1->isVisible())
                       questionText = ChapterForm->Memo1->toPlainText().remove(QLatin1Char('\r'));
                   collectButtons =
                       ChapterForm->collBtn->isVisible() && !ChapterForm->removeCollBtn->isVisible();
                   return check();
               }));
    script.add("the task of Q0101", e2e::questionTask(QStringLiteral("Q0101"), e2e::Q0101Cell, 0));
    script.add("redo", [&] {
        afterTask = bank.state(QStringLiteral("chapRorW"), QStringLiteral("Q0101"));
        return press(ChapterForm->redoBtn);
    });
    script.add("the redone question", [&] {
        if (!buttonNormal(0) || !questionUp(QStringLiteral("Q0101")))
            return false;
        afterRedo = bank.state(QStringLiteral("chapRorW"), QStringLiteral("Q0101"));
        return true;
    });
    script.add("the task of Q0101 again", e2e::questionTask(QStringLiteral("Q0101"), e2e::Q0101Cell, 0));
    script.add("collect Q0101", [&] {
        afterSecondTask = bank.state(QStringLiteral("chapRorW"), QStringLiteral("Q0101"));
        return press(ChapterForm->collBtn);
    });
    script.add("next", [&] {
        if (!buttonSetChanged(0))
            return false;
        greenAfterCollect = true;
        return press(ChapterForm->nextBtn);
    });
    // Q0102's menu item can be reached only with its menu open: the answer opens it.
    script.add("Q0102 and its answer", [&] {
        if (!questionUp(QStringLiteral("Q0102")) || Ctl->FPos != 2)
            return false;
        numberShown = ChapterForm->QuestionTitle->text();
        check();
        return press(ChapterForm->showBtn);
    });
    script.add("the task of Q0102 in the answer's menu",
               e2e::clickUntil(
                   questionMovie, e2e::Q0102Item, [] { return true; }, [] { return buttonDone(1); }));
    script.add("previous", [&] {
        secondAnswerShown = true;
        return press(ChapterForm->prevBtn);
    });
    script.add("an answer for the first question's message", [] {
        if (!questionUp(QStringLiteral("Q0101")) || Ctl->FPos != 1)
            return false;
        uitest::answerNextBox(qv::ui::Ok);
        return press(ChapterForm->prevBtn);
    });
    script.add("the first question again", [&] {
        if (uitest::shownBoxes().size() != 1 || !questionUp(QStringLiteral("Q0101")))
            return false;
        check();
        return press(QuestionButtons.value(2));
    });
    // Q0103's form holds the answer only while the demonstration shows it: its OK then completes the task.
    script.add("Q0103 from its button, and its demonstration", [&] {
        if (!questionUp(QStringLiteral("Q0103")) || Ctl->FPos != 3)
            return false;
        thirdByPicker = check();
        return press(ChapterForm->playBtn);
    });
    script.add("the task of Q0103 during the demonstration", duringDemo(QStringLiteral("Q0103"), 2));
    // Redone, Q0103 is then carried out from the keyboard: the postcode typed into its field, then Enter.
    script.add("redo Q0103", [] { return press(ChapterForm->redoBtn); });
    script.add("the postcode typed into Q0103's form", [] {
        if (!buttonNormal(2) || !questionUp(QStringLiteral("Q0103")) || !e2e::answers(questionMovie()))
            return false;
        e2e::click(questionMovie(), e2e::FormPostcode);
        e2e::type(questionMovie(), QStringLiteral("518057"), Qt::Key_Return);
        return true;
    });
    script.add("Q0103 completed from the keyboard", [&typedDone, &bank] {
        typedDone = buttonDone(2) && bank.state(QStringLiteral("chapRorW"), QStringLiteral("Q0103")) == "2";
        return typedDone;
    });
    script.add("the last question from its button", [] { return press(QuestionButtons.value(3)); });
    script.add("an answer for the last question's message", [] {
        if (!questionUp(QStringLiteral("Q0104")))
            return false;
        uitest::answerNextBox(qv::ui::Ok);
        return press(ChapterForm->nextBtn);
    });
    script.add("collect Q0104", [] {
        if (uitest::shownBoxes().size() != 2 || !questionUp(QStringLiteral("Q0104")) || Ctl->FPos != 4)
            return false;
        return press(ChapterForm->collBtn);
    });
    script.add("back", [] { return buttonSetChanged(3) && press(ChapterForm->backBtn); });
    script.add("the main menu", menuBack);

    // The collection review: Q0101 completed there, Q0104 taken out, put back by a redo and taken out again.
    script.add("the collection", e2e::menuClick(e2e::CollectionButton, [&] {
                   if (!questionUp(QStringLiteral("Q0101")) || Ctl->FMode != 3)
                       return false;
                   collected = Ctl->FQids;
                   collectButtons = collectButtons && ChapterForm->removeCollBtn->isVisible() &&
                                    !ChapterForm->collBtn->isVisible() && buttonNormal(0);
                   return true;
               }));
    script.add("the task of Q0101 in the collection",
               e2e::questionTask(QStringLiteral("Q0101"), e2e::Q0101Cell, 0));
    script.add("Q0104 from its button", [] { return press(QuestionButtons.value(1)); });
    script.add("take Q0104 out",
               [] { return questionUp(QStringLiteral("Q0104")) && press(ChapterForm->removeCollBtn); });
    script.add("redo Q0104", [&] {
        if (!buttonSetChanged(1))
            return false;
        removeGreen = true;
        removedState = bank.state(QStringLiteral("coll"), QStringLiteral("Q0104"));
        return press(ChapterForm->redoBtn);
    });
    script.add("take Q0104 out again", [&] {
        if (!buttonNormal(1) || !questionUp(QStringLiteral("Q0104")))
            return false;
        redoneState = bank.state(QStringLiteral("coll"), QStringLiteral("Q0104"));
        return press(ChapterForm->removeCollBtn);
    });
    script.add("back from the collection", [] { return buttonSetChanged(1) && press(ChapterForm->backBtn); });
    script.add("the collection again", e2e::menuClick(e2e::CollectionButton, [&] {
                   if (!questionUp(QStringLiteral("Q0101")) || Ctl->FMode != 3)
                       return false;
                   collectedLater = Ctl->FQids;
                   doneAtCreation = buttonDone(0);
                   return press(ChapterForm->redoBtn);
               }));
    script.add("back after the redo in the collection", [&] {
        if (!buttonNormal(0) || !questionUp(QStringLiteral("Q0101")))
            return false;
        normalAfterRedo = true;
        return press(ChapterForm->backBtn);
    });
    // The chapter once more: its buttons show what was completed.
    script.add("chapter 1 again", e2e::menuClick(e2e::chapterButton(1), [&] {
                   if (!questionUp(QStringLiteral("Q0101")))
                       return false;
                   for (int i = 0; i < 4; ++i)
                       chapterAgain.push_back(buttonDone(i));
                   return press(ChapterForm->backBtn);
               }));
    // On an 800x600 screen the movie fills it, and the floating practice window carries the tools and the
    // picker.
    script.add("a screen of the bank's size", [] {
        qv::ui::Screen::setSize(QSize(800, 600));
        return true;
    });
    script.add("chapter 3 on the full screen", e2e::menuClick(e2e::chapterButton(3), [&] {
                   if (!questionUp(QStringLiteral("Q0301")) || !ChapterBForm->isVisible())
                       return false;
                   onPicker = QuestionButtons.size() == 52 && QuestionButtons.value(0) &&
                              ChapterBForm->SelectQuestionPanel->isAncestorOf(QuestionButtons.value(0)) &&
                              !ChapterBForm->SelectQuestionPanel->isVisible();
                   return press(ChapterBForm->nextBtn);
               }));
    script.add("the answer in the floating window",
               [] { return questionUp(QStringLiteral("Q0302")) && press(ChapterBForm->showBtn); });
    script.add("the task of Q0302 in the answer's menu",
               e2e::clickUntil(
                   questionMovie, e2e::Q0302Item, [] { return true; }, [] { return buttonDone(1); }));
    script.add("next in the floating window", [] { return press(ChapterBForm->nextBtn); });
    script.add("the demonstration in the floating window",
               [] { return questionUp(QStringLiteral("Q0303")) && press(ChapterBForm->playBtn); });
    script.add("the task of Q0303 during the demonstration", duringDemo(QStringLiteral("Q0303"), 2));
    script.add("previous in the floating window", [] { return press(ChapterBForm->prevBtn); });
    script.add("previous again",
               [] { return questionUp(QStringLiteral("Q0302")) && press(ChapterBForm->prevBtn); });
    script.add("the picker",
               [] { return questionUp(QStringLiteral("Q0301")) && press(ChapterBForm->choBtn); });
    script.add("Q0307 from the picker", [] {
        return ChapterBForm->SelectQuestionPanel->isVisible() && press(QuestionButtons.value(6));
    });
    script.add("the task of Q0307 on the full screen", [&] {
        if (!questionUp(QStringLiteral("Q0307")))
            return false;
        pickerClosed = !ChapterBForm->SelectQuestionPanel->isVisible();
        return true;
    });
    script.add("the task of Q0307", e2e::questionTask(QStringLiteral("Q0307"), e2e::Q0307Cell, 6));
    script.add("back from the floating window", [] { return press(ChapterBForm->backBtn); });
    script.add("the main menu after the full screen",
               [] { return menuBack() && !ChapterBForm->isVisible(); });
    script.add("the cross", e2e::menuClick(e2e::CloseCross, [] { return false; }));

    EXPECT_EQ(script.run(420000, true), 0);
    EXPECT_EQ(script.waitingIn(), "");

    EXPECT_EQ(chapterList, (QStringList{"Q0101", "Q0102", "Q0103", "Q0104"}));
    // The question's text stands beside the movie, a line for each of its marked parts.
    EXPECT_EQ(questionText, bank.state(QStringLiteral("ask"), QStringLiteral("Q0101")).replace("@jw", "\n"));
    EXPECT_EQ(questionText.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(framed);
    EXPECT_TRUE(collectButtons);
    EXPECT_EQ(afterTask, QStringLiteral("2"));
    EXPECT_EQ(afterRedo, QStringLiteral("0"));
    EXPECT_EQ(afterSecondTask, QStringLiteral("2"));
    EXPECT_TRUE(greenAfterCollect);
    EXPECT_EQ(numberShown, QStringLiteral("2"));
    EXPECT_TRUE(secondAnswerShown);
    EXPECT_TRUE(thirdByPicker);
    EXPECT_TRUE(typedDone);
    ASSERT_EQ(uitest::shownBoxes().size(), 2);
    EXPECT_EQ(uitest::shownBoxes().value(0).text, QStringLiteral("已经是第一题了"));
    EXPECT_EQ(uitest::shownBoxes().value(1).text, QStringLiteral("已经是最后一题了"));
    EXPECT_EQ(uitest::shownBoxes().value(1).caption, QStringLiteral("提示"));
    EXPECT_EQ(collected, (QStringList{"Q0101", "Q0104"}));
    EXPECT_TRUE(removeGreen);
    EXPECT_EQ(removedState, QStringLiteral("0"));
    EXPECT_EQ(redoneState, QStringLiteral("1"));
    EXPECT_EQ(collectedLater, (QStringList{"Q0101"}));
    EXPECT_TRUE(doneAtCreation);
    EXPECT_TRUE(normalAfterRedo);
    EXPECT_EQ(chapterAgain, (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(onPicker);
    EXPECT_TRUE(pickerClosed);
    for (const auto &button : QuestionButtons)
        EXPECT_TRUE(button.isNull());

    // What the bank holds: completions per mode, the collection, and nothing in the exam columns.
    EXPECT_EQ(bank.column(QStringLiteral("select chapRorW from QuesCont where CID=1 order by priority")),
              (QStringList{"2", "2", "2", "0"}));
    EXPECT_EQ(bank.column(QStringLiteral("select QID from QuesCont where coll=1")), QStringList{"Q0101"});
    EXPECT_EQ(bank.column(QStringLiteral("select QID from QuesCont where collRorW='2'")),
              QStringList{"Q0101"});
    EXPECT_EQ(
        bank.column(QStringLiteral("select QID from QuesCont where chapRorW<>'0' and CID<>1 order by QID")),
        (QStringList{"Q0302", "Q0303", "Q0307"}));
    EXPECT_EQ(
        bank.value(QStringLiteral("select count(*) from QuesCont where examRorW<>'0' or errorRorW<>'0'")),
        "0");
    TKelv::SetProgramFolder({});
}

} // namespace
