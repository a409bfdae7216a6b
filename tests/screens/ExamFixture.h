#pragma once

#include "platform/os/Clock.h"
#include "screens/ExamineB.h"
#include "screens/login.h"
#include "screens/scoreCount.h"
#include "tests/screens/PracticeFixture.h"

#include <QTest>

// A whole program whose exam clock and login progress run on a test clock: a random exam of the test bank
// from the main menu through the login, one clock step at a time.
class ExamFixture : public PracticeFixture {
protected:
    void SetUp() override {
        qv::os::Clock::setCurrent(&clock);
        PracticeFixture::SetUp();
        questionMovie()->offerFunction(QStringLiteral("OperationType"), nullptr);
    }
    void TearDown() override {
        PracticeFixture::TearDown();
        qv::os::Clock::setCurrent(nullptr);
    }

    void startRandomExam() {
        command(QStringLiteral("mnkc_ks"));
        ASSERT_TRUE(loginForm->isVisible());
    }
    void logIn() {
        click(loginForm->BitmapButton1);
        for (int i = 0; i < 10; ++i)
            clock.advance(100);
        settle();
        ASSERT_TRUE(ExamineBForm->isVisible());
    }
    void enterExam() {
        startRandomExam();
        logIn();
    }
    // The countdown's next tick comes with seconds left on the clock.
    void tickTo(int secondsLeft) {
        ExamElapsed = ExamSeconds - secondsLeft - 1;
        clock.advance(1000);
    }
    static void click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }

    qv::os::ManualClock clock;
};
