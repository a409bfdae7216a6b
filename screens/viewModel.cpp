/*
 * Puts one question on screen, builds the request strings sent to movies, and returns to the main
 * window. PresentQuestion picks the window by mode and loads the question's movie from the data
 * folder. It then shows either the picture, when the picture name holds a visible character, or
 * the text with its line-break markers replaced. BackToMain closes every question window and stops
 * the exam clocks before showing the main window and stopping its movie.
 */
#include "screens/viewModel.h"

#include "engine/Kelv.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/ui/TImage.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/scoreCount.h"
#include "screens/viewMovies.h"
#include "screens/viewPictures.h"
#include "update/share.h"

namespace {

// The folder separator is a backslash, appended straight after ProgramFolder().
QString dataPath(const QString &name) {
    return TKelv::ProgramFolder() + QStringLiteral("data\\") + name;
}

// Blanks and control characters around a picture name do not make it a picture.
bool isPictureName(const QString &name) {
    // Example: " \t" has no character with a code of 33 or more, so it is no picture; any
    // non-ASCII character counts as visible.
    for (const QChar c : name)
        if (c.unicode() >= 33)
            return true;
    return false;
}

void loadPicture(TImage *image, const QString &name) {
    qv::view::loadPictureOrReport(image, dataPath(name));
}

void showText(QPlainTextEdit *memo, const QString &text) {
    memo->setPlainText(Tview::BreakLines(text));
}

// The question's text or picture in a floating window: the text box or the picture panel.
void presentInto(QPlainTextEdit *memo, QWidget *panel, TImage *image, const QString &text,
                 const QString &picture) {
    if (isPictureName(picture)) {
        memo->hide();
        panel->show();
        loadPicture(image, picture);
    } else {
        memo->show();
        panel->hide();
        showText(memo, text);
    }
}

void loadQuestionMovie(const QString &movieFile) {
    ChapterForm->ShockwaveFlash1->setMovie(QStringLiteral("xxx.swf"));
    qv::view::showMovieOrReport(ChapterForm->ShockwaveFlash1, dataPath(movieFile));
}

// Example: caption("Chapter", 3) gives "Chapter 第 3 题".
QString caption(const QString &title, int number) {
    return title + QStringLiteral(" 第 ") + QString::number(number) + QStringLiteral(" 题");
}

} // namespace

QString Tview::Request(const QString &function, const QString &argument) {
    return QStringLiteral("<invoke name=\"") + function +
           QStringLiteral("\" returntype=\"xml\"><arguments><string>") + argument +
           QStringLiteral("</string></arguments></invoke>");
}

// The test is case-sensitive but the replacement is not. So "a@jwb@JWc" becomes "a\r\nb\r\nc",
// while "a@JW" alone stays as it is.
QString Tview::BreakLines(const QString &text) {
    if (!text.contains(QLatin1String("@jw"), Qt::CaseSensitive))
        return text;
    return QString(text).replace(QLatin1String("@jw"), QLatin1String("\r\n"), Qt::CaseInsensitive);
}

// The chapter title and the question number are set in modes 1 to 3 even when the floating window
// takes the text. Modes other than 1 to 5 show nothing.
void Tview::PresentQuestion(int mode, const QString &movieFile, const QString &chapterName,
                            const QString &questionText, const QString &pictureName, int number,
                            const QString &subject) {
    if (mode >= 1 && mode <= 3) {
        TChapterForm *f = ChapterForm;
        f->ChapterTitle->setText(chapterName);
        loadQuestionMovie(movieFile);
        f->QuestionTitle->setText(QString::number(number));
        if (ChapterBForm->isVisible()) {
            ChapterBForm->setWindowTitle(caption(chapterName, number));
            presentInto(ChapterBForm->Memo1, ChapterBForm->CnPanel1, ChapterBForm->Image2, questionText,
                        pictureName);
        } else if (isPictureName(pictureName)) {
            f->Memo1->hide();
            f->Image2->show();
            loadPicture(f->Image2, pictureName);
        } else {
            f->Memo1->show();
            f->Image2->hide();
            showText(f->Memo1, questionText);
        }
    } else if (mode == 4 || mode == 5) {
        ExamineBForm->setWindowTitle(caption(subject, number));
        loadQuestionMovie(movieFile);
        presentInto(ExamineBForm->Memo1, ExamineBForm->CnPanel1, ExamineBForm->Image2, questionText,
                    pictureName);
    }
}

void Tview::InvokeShowAnswer(TShockwaveFlash *movie) {
    // Operation type 1 asks the movie for the answer, and ReloadAndPlayDemo sends 2.
    movie->CallFunction(Request(QStringLiteral("OperationType"), QStringLiteral("1")));
}

void Tview::ReloadAndPlayDemo(TShockwaveFlash *movie, const QString &path) {
    movie->setMovie(QStringLiteral("xx.swf"));
    // loadMovieOrReport is used instead of showMovieOrReport, so repeating a demonstration does
    // not report the same failing movie again.
    qv::view::loadMovieOrReport(movie, path);
    movie->CallFunction(Request(QStringLiteral("OperationType"), QStringLiteral("2")));
}

QString Tview::ReadMainMovieVar(const QString &name) {
    return MainForm->ShockwaveFlash1->GetVariable(name);
}

// Both rectangles include the frames, and integer division rounds the offsets towards zero.
void Tview::CentreOver(QWidget *window, QWidget *owner) {
    const QRect o = owner->frameGeometry();
    const QRect w = window->frameGeometry();
    window->move(o.left() + (o.width() - w.width()) / 2, o.top() + (o.height() - w.height()) / 2);
}

// ChapterForm and MainForm are used without a null check, so both must exist. The other windows
// are closed only if they exist.
void Tview::BackToMain() {
    if (scoreCountForm)
        scoreCountForm->close();
    ChapterForm->ShockwaveFlash1->setMovie(QStringLiteral("xxxx.swf"));
    for (QWidget *window : {static_cast<QWidget *>(ChapterForm), static_cast<QWidget *>(ChapterBForm),
                            static_cast<QWidget *>(loginForm), static_cast<QWidget *>(ExamineBForm)})
        if (window)
            window->close();
    // An exam left for the main menu takes its clock along: its time-up would otherwise open over
    // whatever is on screen 50 minutes later.
    if (ExamineBForm)
        ExamineBForm->Timer1->stop();
    MainForm->show();
    MainForm->ShockwaveFlash1->Stop();
    if (shareForm)
        shareForm->examTimer->stop();
}
