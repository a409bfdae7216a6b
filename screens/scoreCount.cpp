/*
 * Builds the score screen: a transparent panel as large as its main picture carries a second
 * picture, the score label and two picture buttons at fixed places, and the window paints a
 * backdrop around that panel. One button hides this screen and brings the exam windows back with
 * ExamineBForm's timer running again; the other leaves the return to the main menu to Ctl.
 */
#include "screens/scoreCount.h"

#include "artwork/Artwork.h"
#include "artwork/Backdrop.h"
#include "engine/ctlModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolWindow.h"
#include "screens/Chapter.h"
#include "screens/ExamineB.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>

TscoreCountForm *scoreCountForm = nullptr;

TscoreCountForm::TscoreCountForm(QWidget *parent) : QWidget(parent) {
    namespace art = qv::artwork::scoreCount;
    setObjectName(QStringLiteral("scoreCountForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    Panel1 = new TCnPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setTransparent(true);
    Image1 = new TImage(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAutoSize(true);
    Image1->setPixmap(QPixmap(QLatin1String(art::Image1)));
    // Sized after the picture is set, so the panel takes that picture's size; the fixed
    // coordinates below assume it.
    Panel1->resize(Image1->size());

    Image2 = new TImage(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(QPixmap(QLatin1String(art::Image2)));
    Image2->setGeometry(372, 418, 65, 33);

    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    {
        QFont font;
        // SimSun by its Chinese name first, then by its Latin name.
        font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun")});
        font.setPixelSize(24);
        Label2->setFont(font);
    }
    // Translucent so the picture under the label shows behind the score.
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    Label2->setGeometry(461, 423, 100, 28);

    BitmapButton1 = qv::ui::pictureButton(Panel1, "BitmapButton1", art::BitmapButton1, {365, 358, 112, 45});
    BitmapButton2 = qv::ui::pictureButton(Panel1, "BitmapButton2", art::BitmapButton2, {502, 358, 112, 45});

    connect(BitmapButton1, &TBitmapButton::clicked, this, &TscoreCountForm::BitmapButton1Click);
    connect(BitmapButton2, &TBitmapButton::clicked, this, &TscoreCountForm::BitmapButton2Click);
}

void TscoreCountForm::FormCreate() {}

// Uses ExamineBForm and ChapterForm without a null check, so both must exist before this screen
// can be left for the exam.
void TscoreCountForm::BitmapButton1Click() {
    hide();
    ExamineBForm->show();
    ChapterForm->show();
    ExamineBForm->Timer1->start();
}

void TscoreCountForm::BitmapButton2Click() {
    Ctl->BackToMain();
}

void TscoreCountForm::paintEvent(QPaintEvent *) {
    QPainter p(this);
    qv::artwork::paintScoreBackdrop(p, rect(), Panel1->geometry());
}

void TscoreCountForm::closeEvent(QCloseEvent *event) {
    // Borderless: only the desktop's close command comes unasked, and it would leave no window to act on.
    if (!qv::ui::refuseDesktopClose(event))
        QWidget::closeEvent(event);
}
