/*
 * Starts the whole program's windows on the temporary folder that its ProgramFixture member builds
 * before SetUp runs. SetUp writes placeholder pictures and question movies, sets a 1280 x 1024
 * screen, creates the startup windows, stops the loading form's Timer2 and shows the main window.
 * TearDown destroys the windows, deletes Ctl and resets the screen size and the UI testing state.
 * Helpers run the event loop, send main-movie commands, run SQL on the bank and read QuesCont
 * fields. Every second a timer rejects any modal dialog that appears while no scripted answer is
 * pending, and reports its label texts as a failure.
 */
#pragma once

#include "engine/ctlModel.h"
#include "engine/dbModel.h"
#include "platform/flash/ScriptedEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/Main.h"
#include "screens/loading.h"
#include "tests/screens/ProgramFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

// The windows of a whole program on a test bank with the scripted engine, ready for a practice to start
// from the main window's dispatch on a screen of the test's choosing.
class PracticeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Four 64 x 48 JPEG pictures are written into data/ as placeholder frames.
        for (const char *name : {"data/lx_A.jpg", "data/lx2_A.jpg", "data/lx_B.jpg", "data/lx2_B.jpg"}) {
            QImage frame(64, 48, QImage::Format_RGB32);
            frame.fill(Qt::darkCyan);
            frame.save(fixture.path(QLatin1String(name)), "JPG");
        }
        // The movies are named Q<chapter><priority>, from Q11 to Q82, and match the two questions
        // per chapter of the default bank.
        for (int c = 1; c <= 8; ++c)
            for (int p = 1; p <= 2; ++p)
                writeMovie(QStringLiteral("Q%1%2").arg(c).arg(p));
        // A box nobody expected fails the case instead of leaving it waiting.
        QObject::connect(&m_unexpectedBoxes, &QTimer::timeout, [] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A dialog counts as unexpected only when no scripted answer is waiting to close it.
            if (box && qv::ui::testing::pendingAnswers() == 0) {
                QStringList texts;
                for (const QLabel *label : box->findChildren<QLabel *>())
                    texts << label->text();
                ADD_FAILURE() << "unexpected box: " << texts.join(QLatin1Char(' ')).toStdString();
                // The dialog is rejected so that its modal loop ends and the test can carry on
                // after the failure.
                box->reject();
            }
        });
        m_unexpectedBoxes.start(1000);
        qv::ui::testing::reset();
        qv::ui::Application::instance()->setTitle(ProgramFixture::title());
        qv::ui::Screen::setSize(QSize(1280, 1024));
        CreateStartupWindows();
        loadingForm->Timer2->stop();
        // CreateStartupWindows must leave a Ctl, because SetUp and every helper after it use Ctl.
        ASSERT_NE(Ctl, nullptr);
        Ctl->FTid = 1;
        MainForm->show();
    }
    // The timer is stopped first so that it cannot fire while the windows are being destroyed.
    void TearDown() override {
        m_unexpectedBoxes.stop();
        DestroyStartupWindows();
        delete Ctl;
        // Ctl is set to null after deletion so that the next SetUp's check sees only a newly
        // created one.
        Ctl = nullptr;
        qv::ui::Screen::setSize({});
        qv::ui::testing::reset();
    }

    // Processes events in slices of up to 20 ms until the predicate holds or the deadline passes.
    // It returns the predicate's final value, so a success at the last moment still counts.
    template <typename P> static bool waitUntil(P predicate, int ms = 3000) {
        QDeadlineTimer deadline(ms);
        while (!predicate() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return predicate();
    }
    static void settle() {
        // Three passes also deliver events that are posted while earlier events are handled.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    static qv::flash::ScriptedEngine *questionMovie() {
        return qv::flash::ScriptedEngine::of(ChapterForm->ShockwaveFlash1);
    }
    // The main movie's command, as the candidate's click on the main menu sends it.
    static void command(const QString &name) {
        qv::flash::ScriptedEngine::of(MainForm->ShockwaveFlash1)->sendCommand(name);
        settle();
    }
    void exec(const QString &sql) {
        qv::data::Query q(dbForm->UniConnection1);
        TdbCtl::RunStatement(q, sql);
    }
    QString field(const QString &qid, const QString &column) {
        // The QID and the column are put into the SQL text as they are given.
        return Ctl->ReadField(QStringLiteral("select %1 from QuesCont where QID='%2'").arg(column, qid),
                              column);
    }
    // Adds questions to a chapter up to count, numbered on from the fixture's two.
    void fillChapter(int cid, int count) {
        // Priorities run from 3 to count, so a count of 2 or less adds nothing. For example,
        // fillChapter(3, 52) adds Q33 to Q352, so chapter 3 ends with 52 questions.
        QString sql;
        for (int p = 3; p <= count; ++p) {
            writeMovie(QStringLiteral("Q%1%2").arg(cid).arg(p));
            sql += QStringLiteral("insert into QuesCont(QID, CID, priority, swfFile, ask, askPic) values("
                                  "'Q%1%2', %1, %2, 'Q%1%2.swf', 'ask', '');")
                       .arg(cid)
                       .arg(p);
        }
        exec(sql);
    }

    void writeMovie(const QString &qid) {
        QFile movie(fixture.path(QStringLiteral("data/") + qid + QStringLiteral(".swf")));
        ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
        // The movie file is only a four-byte placeholder.
        movie.write("FWS\x08");
    }

    ProgramFixture fixture;

private:
    QTimer m_unexpectedBoxes;
};
