#include "screens/Main.h"

#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "engine/dbModel.h"
#include "platform/data/DataError.h"
#include "platform/os/Taskbar.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RightButtonFilter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowDrag.h"
#include "screens/Chapter.h"
#include "screens/viewMovies.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <exception>

TMainForm *MainForm = nullptr;
TCtl *Ctl = nullptr;
int ChapterCount = 0;
int ExamRoomCount = 0;
fscommandArray ChapterCommands;
ExaminefscommandArray ExamRoomCommands;

namespace {
void emptyListMessage(const QString &text) {
    qv::ui::messageBox(QStringLiteral("温馨提示"), text, qv::ui::Icon::Information, qv::ui::Buttons::Ok);
}

// The screen may have been made smaller since start-up; with no layout for it a practice would leave no
// window on screen, so it does not start and the main window stays.
bool screenFitsPractice() {
    const int fit = TKelv::ScreenFit(Ctl->FTid);
    if (fit >= FitFramed && fit <= FitFullScreen)
        return true;
    QString text;
    if (Ctl->FTid == 1)
        text = QStringLiteral("软件运行所需的最低分辨率为800*600,请设置分辨率后再开始练习");
    else if (Ctl->FTid == 2)
        text = QStringLiteral("软件运行所需的最低分辨率为1024*768,请设置分辨率后再开始练习");
    else
        text = QStringLiteral("当前的屏幕分辨率无法显示本题库的练习");
    qv::ui::messageBox(QStringLiteral("温馨提示"), text, qv::ui::Icon::Information, qv::ui::Buttons::Ok);
    return false;
}
} // namespace

TMainForm::TMainForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ShockwaveFlash1 = new TShockwaveFlash(this);
    ShockwaveFlash1->setObjectName(QStringLiteral("ShockwaveFlash1"));
    ShockwaveFlash1->setGeometry(0, 0, 1000, 700);
    ShockwaveFlash1->setWMode(QStringLiteral("Window"));
    ShockwaveFlash1->setQuality(QStringLiteral("High"));
    ShockwaveFlash1->setScale(QStringLiteral("ExactFit"));
    ShockwaveFlash1->setSAlign(QStringLiteral("TR"));
    connect(ShockwaveFlash1, &TShockwaveFlash::FSCommand, this, &TMainForm::ShockwaveFlash1FSCommand);
    qv::view::reportMovieFailures(ShockwaveFlash1);
    // The engine warms up while the splash shows, so the first show's main movie starts at once.
    ShockwaveFlash1->prepare(TKelv::ProgramFolder() + QStringLiteral("data\\main.swf"));

    // The drag strip covers the top 60 rows but the rightmost 51 columns, which stay with the movie.
    CnPanel1 = new TCnPanel(this);
    CnPanel1->setObjectName(QStringLiteral("CnPanel1"));
    CnPanel1->setTransparent(true);
    CnPanel1->setGeometry(-1, -1, 950, 61);
    connect(CnPanel1, &TCnPanel::mouseDown, this, [this] { CnPanel1MouseDown(); });

    ApplicationEvents1Message();
}

void TMainForm::FormCreate() {
    Ctl = new TCtl;
    Ctl->Init();
    try {
        MakeCommandLists();
    } catch (const qv::data::DataError &e) {
        // A bank that is locked or cannot be opened now may answer by the start-up check, which then makes
        // the lists, or reports the bank in the one box that ends the program; a box here too would give
        // the candidate two boxes for one fault.
        qCWarning(lcBank).noquote() << "the main menu could not be made from the bank yet:" << e.what();
        return;
    }
    Ctl->SwapUpdater();
}

namespace {
// A count the bank cannot give raises the engine's error: it is never a menu without commands.
int bankCount(const QString &sql, const QString &field) {
    qv::data::Query query(dbForm->UniConnection1);
    query.setSql(sql);
    query.open();
    return query.fieldAsString(field, QStringLiteral("0")).toInt();
}
} // namespace

void TMainForm::MakeCommandLists() {
    m_listsMade = false;
    ChapterCount = 0;
    ExamRoomCount = 0;
    ChapterCommands.clear();
    ExamRoomCommands.clear();
    Ctl->CreateExamTable();
    const int chapters =
        bankCount(QStringLiteral("select count(CID) as CIDCount from chap;"), QStringLiteral("CIDCount"));
    const int rooms =
        bankCount(QStringLiteral("select count(EID) as EIDCount from exam;"), QStringLiteral("EIDCount"));
    ChapterCount = chapters;
    ExamRoomCount = rooms;
    for (int i = 1; i <= ChapterCount; ++i)
        ChapterCommands.append(QStringLiteral("jhq_zhang") + QString::number(i) + QStringLiteral("_ks"));
    for (int j = 1; j <= ExamRoomCount; ++j)
        ExamRoomCommands.append(QStringLiteral("jhq_gdkc") + QString::number(j) + QStringLiteral("_ks"));
    m_listsMade = true;
}

void TMainForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A window restored from minimised is shown again by the desktop; that must not reload the movie.
    if (!event->spontaneous())
        FormShow();
}

void TMainForm::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    // The program's own closes only hide the main menu. A close from the window manager (Alt+F4, the
    // taskbar) with no other window of ours on screen would leave a process without any window: end the
    // program then, as "quit" does.
    if (!event->spontaneous() || !event->isAccepted())
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool otherShown = std::any_of(windows.cbegin(), windows.cend(), [this](const QWidget *window) {
        return window != this && window->isVisible();
    });
    if (!otherShown) {
        if (auto *app = qv::ui::Application::instance())
            app->terminate();
    }
}

void TMainForm::FormShow() {
    qv::os::Taskbar::show();
    ApplicationEvents1Message();
    ShockwaveFlash1->resize(1000, 700);
    resize(1000, 700);
    CnPanel1->resize(950, CnPanel1->height());
    if (!m_placed) {
        move((qv::ui::Screen::width() - width()) / 2, (qv::ui::Screen::height() - height()) / 2);
        m_placed = true;
    }
    qv::view::showMovieOrReport(ShockwaveFlash1, TKelv::ProgramFolder() + QStringLiteral("data\\main.swf"));
    ShockwaveFlash1->Play();
    ShockwaveFlash1->setWMode(QStringLiteral("Window"));
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            OfferUpdateIfNewer();
    });
}

void TMainForm::OfferUpdateIfNewer() {
    if (UpdateOfferAnswered || !Ctl)
        return;
    double online = 0;
    double local = 0;
    try {
        bool ok = false;
        online = ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion")).trimmed().toDouble(&ok);
        if (!ok)
            return;
        local = Ctl->LocalBankVersion().trimmed().toDouble(&ok);
        if (!ok)
            local = 0;
    } catch (const std::exception &) {
        return; // no newer version is known
    }
    if (online > local)
        Ctl->OfferUpdate(ShockwaveFlash1);
}

void TMainForm::CnPanel1MouseDown() {
    qv::ui::startWindowDrag(this);
}

void TMainForm::ApplicationEvents1Message() {
    qv::ui::installRightButtonFilter();
    qv::ui::setRightButtonHook([] {
        if (ChapterForm && ChapterForm->isVisible() && ChapterForm->ShockwaveFlash1->isEnabled())
            ChapterForm->ShockwaveFlash1->setFocus(Qt::OtherFocusReason);
    });
}

void TMainForm::ShockwaveFlash1FSCommand(const QString &command, const QString &args) {
    Q_UNUSED(args);
    if (command == QLatin1String("updateTrue_updateNow"))
        Ctl->UpdateNow();
    if (command == QLatin1String("updateTrue_updateNo"))
        Ctl->UpdateNo();
    if (command == QLatin1String("quit")) {
        if (auto *app = qv::ui::Application::instance())
            app->terminate();
    }
    for (int i = 0; i < ChapterCommands.size(); ++i) {
        if (command == ChapterCommands.at(i)) {
            Ctl->FMode = 1;
            if (!screenFitsPractice())
                continue;
            close();
            // A chapter that yields nothing to show must not leave the candidate without any window.
            try {
                Ctl->StartMode(i + 1, 0);
            } catch (...) {
                show();
                throw;
            }
            if (Ctl->FCount == 0)
                show();
        }
    }
    if (command == QLatin1String("ctfx_ks")) {
        Ctl->FMode = 2;
        if (screenFitsPractice()) {
            Ctl->StartMode(0, 0);
            if (Ctl->FCount > 0)
                close();
            else
                emptyListMessage(QStringLiteral(
                    "没有可复习的错题，使用固定考场和随机考场时，未得分的试题会进入错题复习列表中"));
        }
    }
    if (command == QLatin1String("collection_ks")) {
        Ctl->FMode = 3;
        if (screenFitsPractice()) {
            Ctl->StartMode(0, 0);
            if (Ctl->FCount > 0)
                close();
            else
                emptyListMessage(QStringLiteral("收藏夹为空，可将练习时遇到的难题收藏，便于加强复习"));
        }
    }
    for (int j = 0; j < ExamRoomCommands.size(); ++j) {
        if (command == ExamRoomCommands.at(j)) {
            Ctl->FMode = 4;
            Ctl->StartMode(0, j + 1);
            if (Ctl->FCount > 0)
                close();
            else
                emptyListMessage(QStringLiteral("考场为空"));
        }
    }
    if (command == QLatin1String("mnkc_ks")) {
        Ctl->FMode = 5;
        Ctl->StartMode(0, 0);
        if (Ctl->FCount > 0)
            close();
        else
            emptyListMessage(QStringLiteral("考场为空"));
    }
    if (command == QLatin1String("update_ks"))
        Ctl->OpenSettings();
}
