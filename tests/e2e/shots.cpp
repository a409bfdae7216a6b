// A test-only driver for screenshots: the whole program on an installation with the real Flash engine, taken
// to one screen through the main window's dispatch and the windows' own handlers, photographed once that
// screen has drawn, then ended.
// Usage: shots <program folder> <picture.png> <main-movie command> [options]
//   "menu": the main menu itself.
//   a chapter command: the practice's first question; --picker, --last-page: the full-screen picker (its
//     last page); --show-answer: the question after its answer is shown.
//   "update_ks": the settings dialog over the main menu; --confirm-wrong, --confirm-collection: the clear
//     confirmation over it.
//   "mnkc_ks" or an exam-room command: --stage login | exam | picker | hand-in | time-up | score, and
//     --view 0 (full screen) or 1 (windowed) written to the installation's settings first.
//   --wait <ms>: how long the screen settles before the shot (2500).
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "engine/dbModel.h"
#include "platform/data/Query.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Application.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/reRemWarn.h"
#include "screens/scoreCount.h"
#include "screens/setting.h"
#include "screens/viewModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <exception>

namespace {

bool questionMovieAnswers() {
    try {
        // "0" asks the sample's movies for nothing.
        ChapterForm->ShockwaveFlash1->CallFunction(Tview::Request(QStringLiteral("OperationType"), "0"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool mainMenuRunning() {
    try {
        MainForm->ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The message box in front with that caption, if it is the one in front.
QMessageBox *boxInFront(const QString &caption) {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->windowTitle() == caption ? box : nullptr;
}

QString option(const QStringList &args, const QString &name, const QString &otherwise) {
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : otherwise;
}

const QString HandInCaption = QStringLiteral("交卷提示");
const QString TimeUpCaption = QStringLiteral("考试时间到。");

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "usage: shots <program folder> <picture.png> <command> [--picker | --last-page | "
                     "--show-answer | --confirm-wrong | --confirm-collection | --stage <stage>] "
                     "[--view 0|1] [--wait <ms>]\n");
        return 2;
    }
    const QString folder = args.at(1);
    const QString picture = args.at(2);
    const QString command = args.at(3);
    const bool menu = command == QLatin1String("menu");
    const bool settings = command == QLatin1String("update_ks");
    const bool exam = command == QLatin1String("mnkc_ks") || command.startsWith(QLatin1String("jhq_gdkc"));
    const bool picker =
        args.contains(QStringLiteral("--picker")) || args.contains(QStringLiteral("--last-page"));
    const bool lastPage = args.contains(QStringLiteral("--last-page"));
    const bool showAnswer = args.contains(QStringLiteral("--show-answer"));
    const int confirmWhich = args.contains(QStringLiteral("--confirm-wrong"))        ? 0
                             : args.contains(QStringLiteral("--confirm-collection")) ? 1
                                                                                     : -1;
    const QString stage = option(args, QStringLiteral("--stage"), QStringLiteral("exam"));
    const int settleMs = option(args, QStringLiteral("--wait"), QStringLiteral("2500")).toInt();

    TKelv::SetProgramFolder(folder);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    if (exam) {
        try {
            qv::os::IniFile(TKelv::ProgramFolder() + QStringLiteral("profile.ini"))
                .writeString(QStringLiteral("operate"), QStringLiteral("examViewKind"),
                             option(args, QStringLiteral("--view"), QStringLiteral("0")));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "shots: %s\n", e.what());
            return 1;
        }
    }

    enum class Step {
        Menu,
        Question,
        Answer,
        Settings,
        Confirm,
        Login,
        Exam,
        HandIn,
        TimeUp,
        Score,
        Settle,
        Leave
    };
    Step step = Step::Menu;
    int result = 1;
    QElapsedTimer clock;
    const auto settle = [&] {
        clock.start();
        step = Step::Settle;
    };
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        switch (step) {
        case Step::Menu:
            if (!MainForm || !MainForm->isVisible() || !Ctl || Ctl->FTid == 0 || !mainMenuRunning())
                break;
            if (menu) {
                settle();
            } else if (settings) {
                // The dialog is modal: its loop must not run inside this tick.
                QTimer::singleShot(0, MainForm,
                                   [command] { MainForm->ShockwaveFlash1FSCommand(command, {}); });
                clock.start();
                step = Step::Settings;
            } else {
                MainForm->ShockwaveFlash1FSCommand(command, QString());
                step = exam ? Step::Login : Step::Question;
            }
            break;
        case Step::Question:
            if (ChapterForm->isVisible() && questionMovieAnswers()) {
                if (picker && ChapterBForm->isVisible())
                    ChapterBForm->choBtnMouseUp(Qt::LeftButton, {}, {});
                for (int page = 0; lastPage && page < 50 && ChapterBForm->pickerDownBtn->isEnabled(); ++page)
                    ChapterBForm->pickerDownBtnClick();
                if (showAnswer) {
                    // Give the movie its first frames before it is asked for the answer.
                    clock.start();
                    step = Step::Answer;
                } else {
                    settle();
                }
            }
            break;
        case Step::Answer:
            if (clock.elapsed() >= 1500) {
                if (ChapterBForm->isVisible())
                    ChapterBForm->showBtnMouseUp(Qt::LeftButton, {}, {});
                else
                    ChapterForm->showBtnMouseUp(Qt::LeftButton, {}, {});
                settle();
            }
            break;
        case Step::Settings:
            if (settingForm->isVisible() && QApplication::activeModalWidget() == settingForm) {
                if (confirmWhich >= 0) {
                    QTimer::singleShot(0, settingForm, [confirmWhich] {
                        if (confirmWhich == 0)
                            settingForm->clearBitBtn1Click();
                        else
                            settingForm->clearBitBtn2Click();
                    });
                    step = Step::Confirm;
                } else {
                    settle();
                }
            }
            break;
        case Step::Confirm:
            if (reRemWarnForm->isVisible() && QApplication::activeModalWidget() == reRemWarnForm)
                settle();
            break;
        case Step::Login:
            if (!loginForm->isVisible())
                break;
            if (stage == QLatin1String("login")) {
                settle();
            } else {
                loginForm->BitmapButton1Click();
                step = Step::Exam;
            }
            break;
        case Step::Exam:
            if (!ExamineBForm->isVisible() || !ChapterForm->isVisible() || !questionMovieAnswers())
                break;
            if (stage == QLatin1String("picker")) {
                ExamineBForm->choBtnMouseUp(Qt::LeftButton, {}, {});
                settle();
            } else if (stage == QLatin1String("time-up")) {
                // Two seconds before the end: the clock's own ticks bring the time-up box.
                ExamElapsed = ExamSeconds - 2;
                ExamineBForm->ProgressBar1->setValue(ExamSeconds - 2);
                step = Step::TimeUp;
            } else if (stage == QLatin1String("hand-in") || stage == QLatin1String("score")) {
                if (stage == QLatin1String("score")) {
                    // The sample's tasks are not carried out here: some answers are stored as right, so
                    // that the answer card shows both of its colours.
                    qv::data::Query query(dbForm->UniConnection1);
                    TdbCtl::RunStatement(
                        query, QStringLiteral("update JtempExam set examRorW=2 where JID % 3 <> 0;"));
                }
                // The hand-in question is modal: its loop must not run inside this tick.
                QTimer::singleShot(0, ExamineBForm,
                                   [] { ExamineBForm->endBtnMouseUp(Qt::LeftButton, {}, {}); });
                step = Step::HandIn;
            } else {
                settle();
            }
            break;
        case Step::HandIn:
            if (QMessageBox *box = boxInFront(HandInCaption)) {
                if (stage == QLatin1String("hand-in")) {
                    settle();
                } else {
                    box->button(QMessageBox::Ok)->click();
                    step = Step::Score;
                }
            }
            break;
        case Step::TimeUp:
            if (boxInFront(TimeUpCaption))
                settle();
            break;
        case Step::Score:
            if (scoreCountForm->isVisible())
                settle();
            break;
        case Step::Settle:
            if (clock.elapsed() >= settleMs) {
                const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
                result = shot.save(picture, "PNG") ? 0 : 1;
                std::fprintf(stderr, "%s: %s\n", qPrintable(picture),
                             result == 0 ? "written" : "not written");
                step = Step::Leave;
            }
            break;
        case Step::Leave:
            // Every box and dialog in front is turned down (a hand-in question with Cancel), one a tick, so
            // that each modal loop ends before the program does.
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialog->reject();
            } else {
                qv::ui::Application::instance()->terminate();
                driver.stop();
            }
            break;
        }
    });
    driver.start(100);
    QTimer::singleShot(120000, [] {
        std::fprintf(stderr, "shots: the screen was not reached in time\n");
        qv::ui::Application::instance()->terminate();
    });
    RunProgram(app);
    return result;
}
