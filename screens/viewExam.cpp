/*
 * Lays out the exam's login screen and its score screen over the whole screen, centring each
 * picture with halfToEven. The login controls sit at fixed offsets inside the picture. Phase 1
 * resets the login timer and progress bar, closes the main window and shows the login; phase 2
 * stops the timer and hides it.
 */
#include "platform/ui/Screen.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/scoreCount.h"
#include "screens/viewGeometry.h"
#include "screens/viewModel.h"

#include <algorithm>

using qv::view::halfToEven;

void Tview::LoginScreen(int phase) {
    TloginForm *f = loginForm;
    if (phase == 1) {
        f->Timer1->stop();
        f->Timer1->setInterval(100);
        f->ProgressBar1->setRange(0, 100);
        f->ProgressBar1->setValue(0);
        f->resize(qv::ui::Screen::size());
        f->move(0, 0);
        // Example: a screen 1920 wide and a picture 1024 wide give (1920 - 8 - 1024) / 2 = 444.
        const int left = halfToEven(f->width() - 8 - f->image1->width());
        const int top = halfToEven(f->height() - 8 - f->image1->height());
        f->image1->move(left, top);
        f->BitmapButton1->move(left + 400, top + 513);
        f->BitmapButton2->move(left + 601, top + 513);
        f->Edit1->move(left + 470, top + 405);
        f->Edit2->move(left + 470, top + 442);
        // On a screen shorter than the picture its line 790 lies below the screen's edge: the bar keeps
        // the distance from the bottom it has on a screen that shows the whole picture.
        const int bottomRoom = 8 + f->image1->height() - 790 - f->ProgressBar1->height();
        f->ProgressBar1->move(left + 34,
                              std::min(top + 790, f->height() - bottomRoom - f->ProgressBar1->height()));
        MainForm->close();
        f->show();
    } else if (phase == 2) {
        f->Timer1->stop();
        f->hide();
    }
}

void Tview::ShowScoreScreen() {
    TscoreCountForm *f = scoreCountForm;
    f->resize(qv::ui::Screen::size());
    f->move(0, 0);
    f->Panel1->move(halfToEven(f->width() - 8 - f->Image1->width()),
                    halfToEven(f->height() - 8 - f->Image1->height()));
    f->Label2->resize(100, f->Label2->height());
    f->show();
    // The exam window closes only after the score screen is shown.
    ExamineBForm->close();
}
