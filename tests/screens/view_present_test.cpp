// The presenter's question display, movie requests and window switching.
#include "engine/Kelv.h"
#include "platform/flash/FlashErrors.h"
#include "screens/ExamineB.h"
#include "screens/login.h"
#include "screens/scoreCount.h"
#include "screens/viewModel.h"
#include "tests/screens/ExamFixture.h"
#include "tests/screens/PracticeFixture.h"
#include "update/share.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Only a lowercase "@jw" turns breaking on; once one is present, every marker in any case becomes
// CRLF, as in the first row. The second row has only upper- and mixed-case markers, so it stays as
// it is.
TEST(LineBreakRule, ALowerCaseMarkerBreaksAtEveryMarkerInAnyCase) {
    const struct {
        const char *text, *expected;
    } cases[] = {
        {"one@jwtwo@JWthree", "one\r\ntwo\r\nthree"},
        {"one@JWtwo@Jwthree", "one@JWtwo@Jwthree"},
        {"@jw", "\r\n"},
        {"no marker", "no marker"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tview::BreakLines(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// OperationType has 13 letters and updateTrue has 10, so the same request shrinks from 96 to 93
// characters.
TEST(Request, IsOneLineNamingTheFunctionWithItsArgument) {
    const QString request = Tview::Request(QStringLiteral("OperationType"), QStringLiteral("1"));
    EXPECT_EQ(request, QStringLiteral("<invoke name=\"OperationType\" returntype=\"xml\"><arguments><string>1"
                                      "</string></arguments></invoke>"));
    EXPECT_EQ(request.size(), 96);
    EXPECT_EQ(Tview::Request(QStringLiteral("updateTrue"), QStringLiteral("1")).size(), 93);
}

class ViewPresentTest : public PracticeFixture {
protected:
    // SetUp writes a 50×40 picture under two names, one of them with a leading blank, plus the Q13
    // and Q14 movies.
    void SetUp() override {
        PracticeFixture::SetUp();
        MainForm->hide();
        QImage picture(50, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(fixture.path(QStringLiteral("data/pic.png")), "PNG");
        picture.save(fixture.path(QStringLiteral("data/ lead.png")), "PNG");
        for (const char *qid : {"Q13", "Q14"})
            writeMovie(QLatin1String(qid));
    }
    // Builds the path that the presenter loads and reports for a data file, joined with a
    // backslash after the program folder.
    static QString data(const QString &name) {
        return TKelv::ProgramFolder() + QStringLiteral("data\\") + name;
    }
    static QStringList lines(const QPlainTextEdit *memo) {
        return memo->toPlainText().split(QLatin1Char('\n'));
    }
};

// With the floating window hidden, mode 1 writes the chapter and question number into the question
// screen and loads "xxx.swf" before the question's movie. A picture name made only of blanks and a
// tab counts as none, so the memo shows.
TEST_F(ViewPresentTest, PracticeQuestionGoesIntoTheQuestionScreenOrTheFloatingWindow) {
    TChapterForm *f = ChapterForm;
    Tview::PresentQuestion(1, QStringLiteral("Q11.swf"), QStringLiteral("第一章"),
                           QStringLiteral("a@jwb@JWc"), QStringLiteral(" \t "), 3, QStringLiteral("km"));
    EXPECT_EQ(f->ChapterTitle->text(), QStringLiteral("第一章"));
    EXPECT_EQ(f->QuestionTitle->text(), QStringLiteral("3"));
    EXPECT_EQ(questionMovie()->movies().mid(questionMovie()->movies().size() - 2),
              QStringList({QStringLiteral("xxx.swf"), data(QStringLiteral("Q11.swf"))}));
    EXPECT_FALSE(f->Memo1->isHidden());
    EXPECT_TRUE(f->Image2->isHidden());
    EXPECT_EQ(lines(f->Memo1), QStringList({"a", "b", "c"}));

    // Mode 2 with a picture hides the memo and shows the 50×40 picture.
    Tview::PresentQuestion(2, QStringLiteral("Q12.swf"), QStringLiteral("第一章"), QStringLiteral("text"),
                           QStringLiteral("pic.png"), 4, QStringLiteral("km"));
    EXPECT_TRUE(f->Memo1->isHidden());
    EXPECT_FALSE(f->Image2->isHidden());
    EXPECT_EQ(f->Image2->pixmap().size(), QSize(50, 40));

    // Once the floating window is visible, mode 3 writes there: its title joins chapter and
    // number, and the question screen's memo keeps its text.
    ChapterBForm->show();
    f->Memo1->setPlainText(QStringLiteral("kept"));
    Tview::PresentQuestion(3, QStringLiteral("Q13.swf"), QStringLiteral("第一章"), QStringLiteral("x@jwy"),
                           QString(), 3, QStringLiteral("km"));
    EXPECT_EQ(ChapterBForm->windowTitle(), QStringLiteral("第一章 第 3 题"));
    EXPECT_FALSE(ChapterBForm->Memo1->isHidden());
    EXPECT_TRUE(ChapterBForm->CnPanel1->isHidden());
    EXPECT_EQ(lines(ChapterBForm->Memo1), QStringList({"x", "y"}));
    EXPECT_EQ(f->Memo1->toPlainText(), QStringLiteral("kept"));

    // The name is used as it stands, its leading blank included.
    Tview::PresentQuestion(1, QStringLiteral("Q14.swf"), QStringLiteral("第一章"), QString(),
                           QStringLiteral(" lead.png"), 5, QStringLiteral("km"));
    // Mode 1 also goes to the floating window while it is visible, and the picture's panel
    // replaces the memo.
    EXPECT_TRUE(ChapterBForm->Memo1->isHidden());
    EXPECT_FALSE(ChapterBForm->CnPanel1->isHidden());
    EXPECT_EQ(ChapterBForm->Image2->size(), QSize(50, 40));
}

// Mode 5 titles the exam window with the last argument and the number, puts the text in its memo
// and loads the movie, leaving the question screen's titles alone.
TEST_F(ViewPresentTest, ExamQuestionGoesIntoTheExamWindowAndLeavesTheTitlesAlone) {
    ChapterForm->ChapterTitle->setText(QStringLiteral("chapter"));
    Tview::PresentQuestion(5, QStringLiteral("Q21.swf"), QStringLiteral("第二章"), QStringLiteral("ask"),
                           QString(), 12, QStringLiteral("中文Excel 2003"));
    EXPECT_EQ(ExamineBForm->windowTitle(), QStringLiteral("中文Excel 2003 第 12 题"));
    EXPECT_EQ(ExamineBForm->Memo1->toPlainText(), QStringLiteral("ask"));
    EXPECT_EQ(ChapterForm->ChapterTitle->text(), QStringLiteral("chapter"));
    EXPECT_EQ(questionMovie()->movies().last(), data(QStringLiteral("Q21.swf")));

    // Text and picture take turns in the exam window; the question screen's own stay as they are.
    const struct {
        const char *text, *picture;
        bool pictureShown;
    } cases[] = {{"a@jwb", "pic.png", true}, {"a@jwb", "  ", false}, {"", " lead.png", true}};
    // In mode 4 a blank picture name shows the memo with its lines broken. A real name, even one
    // with a leading blank, hides the memo instead.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        ExamineBForm->Image2->setPixmap(QPixmap());
        ChapterForm->Memo1->setPlainText(QStringLiteral("kept"));
        Tview::PresentQuestion(4, QStringLiteral("Q22.swf"), QString(), QString::fromUtf8(c.text),
                               QString::fromUtf8(c.picture), 2, QStringLiteral("km"));
        EXPECT_EQ(ExamineBForm->CnPanel1->isHidden(), !c.pictureShown);
        EXPECT_EQ(ExamineBForm->Memo1->isHidden(), c.pictureShown);
        if (c.pictureShown)
            EXPECT_EQ(ExamineBForm->Image2->pixmap().size(), QSize(50, 40));
        else
            EXPECT_EQ(lines(ExamineBForm->Memo1), QStringList({"a", "b"}));
        EXPECT_EQ(ExamineBForm->windowTitle(), QStringLiteral("km 第 2 题"));
        EXPECT_EQ(ChapterForm->Memo1->toPlainText(), QStringLiteral("kept"));
    }
}

// Modes 0 and 6 load no movie and write no title.
TEST_F(ViewPresentTest, OtherModesChangeNothingNotEvenTheMovie) {
    questionMovie()->clearRecords();
    for (int mode : {0, 6})
        Tview::PresentQuestion(mode, QStringLiteral("Q11.swf"), QStringLiteral("c"), QStringLiteral("t"),
                               QString(), 1, QStringLiteral("km"));
    EXPECT_TRUE(questionMovie()->movies().isEmpty());
    EXPECT_TRUE(ChapterForm->ChapterTitle->text().isEmpty());
}

TEST_F(ViewPresentTest, APictureThatCannotBeLoadedIsReportedAndShowsNoEarlierPicture) {
    TChapterForm *f = ChapterForm;
    Tview::PresentQuestion(1, QStringLiteral("Q11.swf"), QStringLiteral("c"), QString(),
                           QStringLiteral("pic.png"), 1, QStringLiteral("km"));
    ASSERT_FALSE(f->Image2->pixmap().isNull());
    // A NULL picture arrives as "0".
    qv::ui::testing::answerNextBox(qv::ui::Ok);
    Tview::PresentQuestion(1, QStringLiteral("Q12.swf"), QStringLiteral("c"), QString(), QStringLiteral("0"),
                           2, QStringLiteral("km"));
    // The movie, the question number and the hidden memo still follow. The picture is left empty
    // rather than keeping the earlier one, and the box names the path data/0.
    EXPECT_EQ(questionMovie()->movies().last(), data(QStringLiteral("Q12.swf")));
    EXPECT_EQ(f->QuestionTitle->text(), QStringLiteral("2"));
    EXPECT_TRUE(f->Memo1->isHidden());
    EXPECT_TRUE(f->Image2->pixmap().isNull());
    ASSERT_TRUE(qv::ui::testing::waitForAnswers());
    EXPECT_TRUE(qv::ui::testing::lastBox().text.contains(QStringLiteral("data/0")));
    EXPECT_EQ(qv::ui::testing::lastBox().caption, ProgramFixture::title());
}

// The program folder's name holds a backslash. The loaded movie's path equals dir.filePath, which
// shows that backslash stayed part of the name instead of turning into a separator.
TEST_F(ViewPresentTest, AProgramFolderWithABackslashInItsNameShowsPicturesAndMovies) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qv-back\\slash-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(dir.path().contains(QLatin1Char('\\')));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data/sub")));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("data/sub/pic.png")), "PNG"));
    QFile movie(dir.filePath(QStringLiteral("data/Q11.swf")));
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.write("FWS\x08");
    movie.close();
    const QString before = TKelv::ProgramFolder();
    // The old folder is kept so that it can be put back at the end for later tests.
    TKelv::SetProgramFolder(dir.path());

    // The picture's own name may use either separator; the folder's backslash stays part of its name.
    for (const char *name : {"sub\\pic.png", "sub/pic.png"}) {
        SCOPED_TRACE(name);
        ExamineBForm->Image2->setPixmap(QPixmap());
        Tview::PresentQuestion(4, QStringLiteral("Q11.swf"), QString(), QString(), QString::fromLatin1(name),
                               1, QStringLiteral("km"));
        EXPECT_EQ(ExamineBForm->Image2->pixmap().size(), QSize(30, 20));
        EXPECT_EQ(questionMovie()->loadedFile(), dir.filePath(QStringLiteral("data/Q11.swf")));
    }
    settle();
    EXPECT_TRUE(qv::ui::testing::shownBoxes().isEmpty());
    TKelv::SetProgramFolder(before);
}

// InvokeShowAnswer sends "1" to the movie. ReloadAndPlayDemo loads "xx.swf" and then the given
// file, and sends "2" to it.
TEST_F(ViewPresentTest, MovieRequestsAndTheMainMovieVariable) {
    TShockwaveFlash *movie = ChapterForm->ShockwaveFlash1;
    movie->setMovie(fixture.path(QStringLiteral("data/main.swf")));
    questionMovie()->offerFunction(QStringLiteral("OperationType"), nullptr);
    questionMovie()->clearRecords();
    Tview::InvokeShowAnswer(movie);
    Tview::ReloadAndPlayDemo(movie, fixture.path(QStringLiteral("data/main.swf")));
    EXPECT_EQ(questionMovie()->movies(),
              QStringList({QStringLiteral("xx.swf"), fixture.path(QStringLiteral("data/main.swf"))}));
    ASSERT_EQ(questionMovie()->requests().size(), 2);
    EXPECT_EQ(questionMovie()->requests()[0].argument, QStringLiteral("1"));
    EXPECT_EQ(questionMovie()->requests()[1].argument, QStringLiteral("2"));
    EXPECT_EQ(questionMovie()->requests()[1].movie, fixture.path(QStringLiteral("data/main.swf")));

    // ReadMainMovieVar reads from the main window's movie and throws when the variable is absent.
    auto *mainMovie = qv::flash::ScriptedEngine::of(MainForm->ShockwaveFlash1);
    MainForm->ShockwaveFlash1->setMovie(fixture.path(QStringLiteral("data/main.swf")));
    mainMovie->setVariable(QStringLiteral("onLineVersion"), QStringLiteral("2.5"));
    EXPECT_EQ(Tview::ReadMainMovieVar(QStringLiteral("onLineVersion")), QStringLiteral("2.5"));
    EXPECT_THROW(Tview::ReadMainMovieVar(QStringLiteral("nothing")), std::exception);
}

// The boxes shown from now until the event loop has been idle for a while.
QList<qv::ui::testing::ShownBox> boxesFromHere(qsizetype before) {
    // The 300 ms wait lets boxes queued on the event loop appear, and mid(before) keeps only those
    // raised after the count taken by the caller.
    QTest::qWait(300);
    return qv::ui::testing::shownBoxes().mid(before);
}

TEST_F(ViewPresentTest, AQuestionMovieThatCannotBePlayedIsReportedOncePerShowingWithItsFile) {
    namespace uitest = qv::ui::testing;
    // Missing from the installation, refused by the engine at every load, and one without the function that
    // shows the answer; each shown twice in a row. The unload names, showing the answer and the demonstration
    // (which loads the movie again) say nothing more in that showing.
    QFile::remove(fixture.path(QStringLiteral("data/Q12.swf")));
    questionMovie()->refuseFile(fixture.path(QStringLiteral("data/Q11.swf")));
    const struct {
        const char *movie;
        QString reason;
    } cases[] = {{"Q12.swf", QStringLiteral("文件不存在或无法读取")},
                 {"Q11.swf", qv::flash::notAMovieReason()},
                 {"Q13.swf", qv::flash::noFunctionReason(QStringLiteral("OperationType"))}};
    TShockwaveFlash *movie = ChapterForm->ShockwaveFlash1;
    // Showings 0 to 5 take cases[showing / 2], so each movie is presented twice in a row. Each
    // presentation must raise exactly one error box naming data/ and the file, with its reason.
    for (int showing = 0; showing < 6; ++showing) {
        const auto &c = cases[showing / 2];
        SCOPED_TRACE(c.movie);
        const qsizetype before = uitest::shownBoxes().size();
        // The answer is queued before presenting, because the box comes up during the presentation
        // or just after it.
        uitest::answerNextBox(qv::ui::Ok);
        Tview::PresentQuestion(1, QLatin1String(c.movie), QStringLiteral("c"), QStringLiteral("t"), QString(),
                               2, QStringLiteral("km"));
        EXPECT_NO_THROW(Tview::InvokeShowAnswer(movie));
        for (int i = 0; i < 2; ++i)
            EXPECT_NO_THROW(Tview::ReloadAndPlayDemo(movie, data(QLatin1String(c.movie))));
        ASSERT_TRUE(uitest::waitForAnswers());
        const auto boxes = boxesFromHere(before);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("data/") + QLatin1String(c.movie)))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(c.reason)) << boxes[0].text.toStdString();
        EXPECT_EQ(boxes[0].icon, qv::ui::Icon::Error);
    }
    // The demonstration's reloads never reached a movie; the one without the function was asked once a
    // showing.
    EXPECT_EQ(questionMovie()->requests().size(), 2);

    const qsizetype before = uitest::shownBoxes().size();
    // Going back to the main window unloads the movie without raising another box.
    Tview::BackToMain();
    EXPECT_TRUE(boxesFromHere(before).isEmpty());
}

// With main.swf deleted, showing the main window raises one box naming that file, and the window
// still shows.
TEST_F(ViewPresentTest, AMissingMainMovieIsReportedWhenTheMainWindowShows) {
    namespace uitest = qv::ui::testing;
    ASSERT_TRUE(QFile::remove(fixture.path(QStringLiteral("data/main.swf"))));
    uitest::answerNextBox(qv::ui::Ok);
    MainForm->show();
    ASSERT_TRUE(uitest::waitForAnswers());
    const auto boxes = boxesFromHere(0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("data/main.swf"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(MainForm->isVisible());
}

class ViewPresentExamTest : public ExamFixture {};

// The exam asks every question movie it shows to run in exam mode; one that is missing has been reported
// with its file, and the request says nothing more.
TEST_F(ViewPresentExamTest, AMissingQuestionMovieOfAnExamIsReportedOnce) {
    namespace uitest = qv::ui::testing;
    // Every question movie from Q11 to Q82 is removed, so whichever one the exam shows first is
    // missing. Only one box follows, and no request reaches a movie.
    for (int c = 1; c <= 8; ++c)
        for (int p = 1; p <= 2; ++p)
            QFile::remove(fixture.path(QStringLiteral("data/Q%1%2.swf").arg(c).arg(p)));
    uitest::answerNextBox(qv::ui::Ok);
    enterExam();
    ASSERT_TRUE(uitest::waitForAnswers());
    const auto boxes = boxesFromHere(0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("无法播放影片"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("文件不存在或无法读取")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(questionMovie()->requests().isEmpty());
}

// Exam movies that offer no OperationType: the exam request at each arrival finds none; the box names the
// movie once for that arrival, and showing the answer asks it nothing more.
TEST_F(ViewPresentExamTest, AQuestionMovieWithoutTheFunctionIsReportedAtEachArrivalWithItsFile) {
    namespace uitest = qv::ui::testing;
    questionMovie()->withdrawFunction(QStringLiteral("OperationType"));
    // toldOf builds the expected text from the file, with native separators, and the
    // missing-function reason.
    const auto toldOf = [](const QString &file) {
        return qv::flash::movieFailedMessage(QDir::toNativeSeparators(file),
                                             qv::flash::noFunctionReason(QStringLiteral("OperationType")));
    };
    uitest::answerNextBox(qv::ui::Ok);
    enterExam();
    ASSERT_TRUE(uitest::waitForAnswers());
    // The first question's file is kept so it can be matched to the box that returns when prev
    // goes back to that question.
    const QString first = questionMovie()->loadedFile();
    click(ExamineBForm->showBtn);
    auto boxes = boxesFromHere(0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, toldOf(first));
    // Clicking show after the box raises no further box and adds no request.
    EXPECT_EQ(questionMovie()->requests().size(), 1);

    // The next question and back: each arrival is a showing of its own.
    for (TBitmapButton *button : {ExamineBForm->nextBtn, ExamineBForm->prevBtn}) {
        uitest::answerNextBox(qv::ui::Ok);
        click(button);
        ASSERT_TRUE(uitest::waitForAnswers());
        click(ExamineBForm->showBtn);
    }
    boxes = boxesFromHere(0);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2].text, toldOf(first));
    EXPECT_EQ(questionMovie()->requests().size(), 3);
}

// The position is the owner's corner plus half the size difference, truncated toward zero: 100 +
// (400 − 405) / 2 = 98 and 50 + (300 − 301) / 2 = 50. For 200×101 this gives 100 + 100 = 200 and
// 50 + 199 / 2 = 149.
TEST_F(ViewPresentTest, CentreOverTruncatesTowardZero) {
    QWidget owner, window;
    owner.setGeometry(100, 50, 400, 300);
    const struct {
        QSize size;
        QPoint expected;
    } cases[] = {{{405, 301}, {98, 50}}, {{200, 101}, {200, 149}}, {{400, 300}, {100, 50}}};
    for (const auto &c : cases) {
        window.resize(c.size);
        Tview::CentreOver(&window, &owner);
        EXPECT_EQ(window.pos(), c.expected) << c.size.width();
    }
}

// Every window is shown and the exam timer is running, so BackToMain has something to close in
// each.
TEST_F(ViewPresentTest, BackToMainUnloadsTheMovieAndLeavesOnlyTheMainWindow) {
    ChapterForm->show();
    ChapterBForm->show();
    ExamineBForm->show();
    scoreCountForm->show();
    loginForm->show();
    ASSERT_TRUE(shareForm->examTimer->isActive());
    auto *mainMovie = qv::flash::ScriptedEngine::of(MainForm->ShockwaveFlash1);
    mainMovie->clearRecords();
    Tview::BackToMain();
    // Loaded and played by the show, then stopped.
    EXPECT_EQ(mainMovie->movies(), QStringList{TKelv::ProgramFolder() + QStringLiteral("data\\main.swf")});
    EXPECT_EQ(mainMovie->plays(), 1);
    EXPECT_EQ(mainMovie->stops(), 1);
    EXPECT_FALSE(shareForm->examTimer->isActive());
    EXPECT_FALSE(loginForm->isVisible());
    // The question movie is unloaded by loading "xxxx.swf", after which none is loaded.
    EXPECT_EQ(questionMovie()->movies().last(), QStringLiteral("xxxx.swf"));
    EXPECT_FALSE(questionMovie()->loaded());
    for (QWidget *w : {static_cast<QWidget *>(ChapterForm), static_cast<QWidget *>(ChapterBForm),
                       static_cast<QWidget *>(ExamineBForm), static_cast<QWidget *>(scoreCountForm)})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(MainForm->isVisible());
}

} // namespace
