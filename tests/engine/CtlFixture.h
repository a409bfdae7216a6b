#pragma once

#include "engine/ctlModel.h"
#include "engine/dbModel.h"
#include "platform/flash/ScriptedEngine.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/Main.h"
#include "screens/viewModel.h"
#include "tests/screens/ProgramFixture.h"

#include <QSize>
#include <QString>
#include <gtest/gtest.h>

// The program's windows on the offscreen platform with scripted movies, over a bank whose rows are
// inserted out of priority order:
//   chapter 1: A1 (priority 1), A2 (2), A3 (3), inserted A3, A1, A2;
//   chapter 2: B1 (priority 17, askPic NULL), B2 (priority 'x', not a whole number), B3 (priority NULL);
//   chapter 3: C01..C12 (priorities 1..12) and one question whose QID is "CID";
//   chapter 4: no questions.
// Wrong-question set (examRorW 1): B1, A2 (listed by chapter: A2, B1). Collection (coll 1): C01, A3.
class CtlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a mode as the main window's dispatch does.
    void start(int mode, int chapterId = 0, int examNo = 0);
    void setScreen(const QSize &size);
    void exec(const QString &sql);
    QString field(const QString &qid, const QString &column,
                  const QString &table = QStringLiteral("QuesCont"));
    void writeErrorOpeKind(const QString &value); // empty: no profile.ini at all

    qv::flash::ScriptedEngine *questionMovie() const;
    static QColor face(int index) { return QuestionButtons.at(index)->color(); }
    static QColor stateColour(int state);
    void pump();

    ProgramFixture fixture{noBank()};

private:
    static ProgramFixture::Options noBank() {
        ProgramFixture::Options o;
        o.bank = false;
        return o;
    }
};
