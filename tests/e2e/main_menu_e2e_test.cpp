// The whole program on a fresh sample installation with the real Flash engine: every button of the main
// movie, clicked like a candidate would, reaches its screen, and the candidate comes back each time; the
// update offer is answered with "立即升级"; "退出" ends the program. Looking round changes no progress in the
// bank.
#include "engine/ctlModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/Chapter.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/setting.h"
#include "tests/e2e/E2eSupport.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace uitest = qv::ui::testing;

namespace {

// Joins every question's ID with its progress columns and its coll flag into one comma-separated
// string, so one comparison of the value before and after the run shows whether any question's
// state changed.
const QString Progress = QStringLiteral(
    "select group_concat(QID||chapRorW||examRorW||errorRorW||collRorW||coll, ',') from QuesCont");

// Waiting step for the return to the menu: it succeeds only when the main form is shown and both
// the chapter and the login forms are hidden.
bool menuBack() {
    return MainForm->isVisible() && !ChapterForm->isVisible() && !loginForm->isVisible();
}

// What the controller held at the moment a screen was reached: its mode, its question count and
// first question ID, and the chapter title, which stays empty for the login screens.
struct Reached {
    int mode = 0;
    int count = 0;
    QString first;
    QString chapterTitle;
};

TEST(MainMenu, EveryButtonOfTheMainMovieReachesItsScreenAndQuitEndsTheProgram) {
    const e2e::SampleRun run;
    ASSERT_EQ(run.error(), "");
    const QString program = run.program();
    e2e::Bank bank(program);
    const QString progressBefore = bank.value(Progress);
    const QStringList chapterNames = bank.column(QStringLiteral("select cName from chap order by CID"));
    // The chapter loops and the per-chapter checks below index chapters 1 to 8, so the sample bank
    // must hold exactly eight chapters.
    ASSERT_EQ(chapterNames.size(), 8);

    e2e::Script script;
    std::vector<Reached> chapters(8), rooms(3);
    Reached random;
    bool settingsShown = false;

    // The sample's menu knows no newer version, so the program's offer is made here; "立即升级" asks
    // whether to update now, and No starts nothing. Answered once, the offer is not made again, so its
    // overlay leaves the menu's buttons free.
    script.add("the update offer", [] {
        // Until the main movie is shown and running, the step reports false and makes no offer.
        if (!MainForm || !MainForm->isVisible() || !e2e::menuRunning())
            return false;
        // The No is queued before the offer, so the question raised by the click on the update-now
        // button is answered No, as boxes[0] checks at the end.
        uitest::answerNextBox(qv::ui::No);
        Ctl->OfferUpdate(MainForm->ShockwaveFlash1);
        return true;
    });
    script.add("立即升级",
               e2e::clickUntil([] { return MainForm->ShockwaveFlash1; }, e2e::UpdateNowButton,
                               [] { return true; }, [] { return uitest::shownBoxes().size() == 1; }));
    script.add("the offer once more", [] {
        Ctl->OfferUpdate(MainForm->ShockwaveFlash1);
        // A repeated offer raises no box and succeeds only once the answer is recorded; the count
        // of three boxes at the end confirms that nothing new was shown.
        return UpdateOfferAnswered;
    });

    for (int c = 1; c <= 8; ++c) {
        script.add("a chapter's practice", e2e::menuClick(e2e::chapterButton(c), [&, c] {
                       // The first question ID is built from the chapter number with four
                       // zero-padded digits: for c = 3, 3*100+1 = 301 gives "Q0301".
                       const QString first = QStringLiteral("Q%1").arg(c * 100 + 1, 4, 10, QLatin1Char('0'));
                       if (!e2e::questionUp(first))
                           return false;
                       chapters[c - 1] = {Ctl->FMode, Ctl->FCount, Ctl->FQids.value(0),
                                          ChapterForm->ChapterTitle->text()};
                       return true;
                   }));
        script.add("back from the chapter", [] {
            QTest::mouseClick(ChapterForm->backBtn, Qt::LeftButton);
            return true;
        });
        script.add("the main menu after the chapter", menuBack);
    }

    // The boxes recorded after the update question, checked at indexes 1 and 2, are the notices
    // for an empty wrong-answer review and an empty collection.
    e2e::addEmptyReviews(script, 1);

    script.add("the random exam's login", e2e::menuClick(e2e::RandomExamButton, [&] {
                   if (!loginForm->isVisible() || MainForm->isVisible())
                       return false;
                   random = {Ctl->FMode, Ctl->FCount, Ctl->FQids.value(0), {}};
                   // The login form's BitmapButton2 must lead back to the menu, because the next
                   // step waits for menuBack.
                   QTest::mouseClick(loginForm->BitmapButton2, Qt::LeftButton);
                   return true;
               }));
    script.add("the main menu after the random exam's login", menuBack);
    for (int j = 1; j <= 3; ++j) {
        script.add("a fixed room's login", e2e::menuClick(e2e::roomButton(j), [&, j] {
                       if (!loginForm->isVisible() || MainForm->isVisible())
                           return false;
                       rooms[j - 1] = {Ctl->FMode, Ctl->FCount, Ctl->FQids.value(0), {}};
                       QTest::mouseClick(loginForm->BitmapButton2, Qt::LeftButton);
                       return true;
                   }));
        script.add("the main menu after the room's login", menuBack);
    }

    script.add("the settings dialog", e2e::settingsDialog([&] {
                   settingsShown = true;
                   QTest::mouseClick(settingForm->BitmapButton6, Qt::LeftButton);
                   return true;
               }));
    script.add("the main menu after the settings", [] { return !settingForm->isVisible() && menuBack(); });
    // This check always returns false, so the step can end only with the program itself; run must
    // then return 0 and leave no step waiting.
    script.add("quit", e2e::menuClick(e2e::QuitButton, [] { return false; }));

    EXPECT_EQ(script.run(420000, true), 0);
    EXPECT_EQ(script.waitingIn(), "");

    for (int c = 1; c <= 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(chapters[c - 1].mode, 1);
        EXPECT_EQ(chapters[c - 1].count,
                  bank.value(QStringLiteral("select count(*) from QuesCont where CID=%1").arg(c)).toInt());
        EXPECT_EQ(chapters[c - 1].chapterTitle, chapterNames.value(c - 1));
    }
    // Besides matching the bank's own count, chapter 3 is pinned to the sample's 52 questions.
    EXPECT_EQ(chapters[2].count, 52);

    const QList<uitest::ShownBox> boxes = uitest::shownBoxes();
    // There must be exactly three boxes: the update question and the two empty-review notices.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("升级提示"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("发现新版本，是否立即更新"));
    EXPECT_EQ(boxes[0].answer, qv::ui::No);
    EXPECT_EQ(boxes[1].caption, QStringLiteral("温馨提示"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("没有可复习的错题，使用固定考场和随机考场时，"
                                            "未得分的试题会进入错题复习列表中"));
    EXPECT_EQ(boxes[2].text, QStringLiteral("收藏夹为空，可将练习时遇到的难题收藏，便于加强复习"));

    EXPECT_EQ(random.mode, 5);
    EXPECT_EQ(random.count, 40);
    // Each fixed room opens on a known first question, in the order of the room buttons.
    const QStringList roomFirst = {QStringLiteral("Q0101"), QStringLiteral("Q0311"), QStringLiteral("Q0350")};
    for (int j = 1; j <= 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(rooms[j - 1].mode, 4);
        EXPECT_EQ(rooms[j - 1].first, roomFirst.value(j - 1));
    }
    EXPECT_TRUE(settingsShown);
    // Opening and closing the dialog chose nothing, so no settings file was written.
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/profile.ini")));
    // The progress string is unchanged, so clicking through every screen and login completed,
    // collected and answered nothing.
    EXPECT_EQ(bank.value(Progress), progressBefore);
    TKelv::SetProgramFolder({});
}

} // namespace
