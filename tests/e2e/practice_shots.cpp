// A test-only driver for screenshots: the whole program on an installation with the real Flash engine,
// taken straight to a practice through the main window's dispatch, photographed once the question movie has
// drawn, then ended.
// Usage: practice_shots <program folder> <picture.png> <main-movie command> [--picker | --last-page] [--wait
// <ms>]
// With "update_ks": the settings dialog over the main menu; --confirm-wrong or --confirm-collection opens the
// clear confirmation over it.
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/Main.h"
#include "screens/reRemWarn.h"
#include "screens/setting.h"
#include "screens/viewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <exception>

namespace {

// Readiness probe: true once a call into the chapter form's movie returns without throwing, which
// means the question movie can take calls.
bool questionMovieAnswers() {
    try {
        // "0" asks the sample's movies for nothing.
        ChapterForm->ShockwaveFlash1->CallFunction(Tview::Request(QStringLiteral("OperationType"), "0"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Readiness probe for the main menu: true once reading a variable from the main movie does not
// throw. Only the settings path waits for it before dispatching.
bool mainMenuRunning() {
    try {
        MainForm->ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    const QStringList args = app.arguments();
    // Needs the program name plus the three positional arguments; the usage error exits with 2, so
    // it can be told apart from an unsaved picture, which exits with 1.
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: practice_shots <program folder> <picture.png> <command> "
                             "[--picker | --last-page] "
                             "[--wait <ms>]\n");
        return 2;
    }
    const QString folder = args.at(1);
    const QString picture = args.at(2);
    const QString command = args.at(3);
    // --last-page implies the picker, because paging down only makes sense once the picker is
    // open.
    const bool picker =
        args.contains(QStringLiteral("--picker")) || args.contains(QStringLiteral("--last-page"));
    const bool lastPage = args.contains(QStringLiteral("--last-page"));
    // The settings dialog and its confirmations.
    const bool settings = command == QLatin1String("update_ks");
    // If both flags are given, --confirm-wrong wins (0). -1 means the settings dialog is
    // photographed without a confirmation over it.
    const int confirmWhich = args.contains(QStringLiteral("--confirm-wrong"))        ? 0
                             : args.contains(QStringLiteral("--confirm-collection")) ? 1
                                                                                     : -1;
    const qsizetype waitAt = args.indexOf(QStringLiteral("--wait"));
    // waitAt > 0 skips the program name in slot 0. A missing value falls back to 2500; for
    // example, "--wait 4000" gives 4000. A non-numeric value converts to 0, so the shot is taken
    // on the first Settle tick.
    const int settleMs = waitAt > 0 && waitAt + 1 < args.size() ? args.at(waitAt + 1).toInt() : 2500;

    TKelv::SetProgramFolder(folder);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));

    // A state machine polled every 100 ms. Each step advances only when the window it waits for is
    // visible, so a slow start just costs more ticks.
    enum class Step { Menu, Question, Settings, Confirm, Settle, Shot } step = Step::Menu;
    // Stays 1 unless the PNG is saved, so a watchdog timeout reports failure.
    int result = 1;
    QElapsedTimer clock;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        switch (step) {
        case Step::Menu:
            // Ctl->FTid != 0 is the shared condition for "bank loaded". Without it, the command
            // would be dispatched before the program could act on it.
            if (settings && MainForm && MainForm->isVisible() && Ctl && Ctl->FTid != 0 && mainMenuRunning()) {
                // The dialog is modal: its loop must not run inside this tick.
                QTimer::singleShot(0, MainForm,
                                   [command] { MainForm->ShockwaveFlash1FSCommand(command, {}); });
                clock.start();
                step = Step::Settings;
            } else if (MainForm && MainForm->isVisible() && Ctl && Ctl->FTid != 0) {
                MainForm->ShockwaveFlash1FSCommand(command, QString());
                step = Step::Question;
            }
            break;
        case Step::Question:
            if (ChapterForm->isVisible() && questionMovieAnswers()) {
                if (picker && ChapterBForm->isVisible())
                    ChapterBForm->choBtnMouseUp(Qt::LeftButton, {}, {});
                // The cap of 50 pages keeps the loop finite if the down button never becomes
                // disabled.
                for (int page = 0; lastPage && page < 50 && ChapterBForm->pickerDownBtn->isEnabled(); ++page)
                    ChapterBForm->pickerDownBtnClick();
                clock.start();
                step = Step::Settle;
            }
            break;
        case Step::Settings:
            // Being the active modal widget shows the dialog's own loop is running, so a click
            // queued with singleShot is handled inside that loop.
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
                    step = Step::Settle;
                }
                clock.start();
            }
            break;
        case Step::Confirm:
            if (reRemWarnForm->isVisible() && QApplication::activeModalWidget() == reRemWarnForm) {
                clock.start();
                step = Step::Settle;
            }
            break;
        case Step::Settle:
            // The clock was restarted on entering Settle, so settleMs counts from the moment the
            // screen was reached.
            if (clock.elapsed() >= settleMs) {
                // Window id 0 grabs the whole primary screen, so modal dialogs on top of the main
                // window appear in the picture.
                const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
                result = shot.save(picture, "PNG") ? 0 : 1;
                std::fprintf(stderr, "%s: %s\n", qPrintable(picture),
                             result == 0 ? "written" : "not written");
                step = Step::Shot;
                // The confirmation is rejected before the settings dialog because it sits above
                // it. Each modal loop has to end for terminate to take effect.
                if (reRemWarnForm->isVisible())
                    reRemWarnForm->reject();
                if (settingForm->isVisible())
                    settingForm->reject();
                qv::ui::Application::instance()->terminate();
            }
            break;
        // Shot does nothing, so ticks that arrive before the program actually ends cannot take a
        // second picture.
        case Step::Shot:
            break;
        }
    });
    driver.start(100);
    // A 90-second watchdog. If it fires before a shot is saved, result is still 1.
    QTimer::singleShot(90000, [] {
        std::fprintf(stderr, "practice_shots: the screen was not reached in time\n");
        qv::ui::Application::instance()->terminate();
    });
    // Runs the event loop until terminate; the driver's outcome is only read after it returns.
    RunProgram(app);
    return result;
}
