#include "screens/ExamineB.h"

#include "platform/ui/Application.h"

TExamineBForm *ExamineBForm = nullptr;
int ExamSeconds = 3000;
int ExamElapsed = 0;

TExamineBForm::TExamineBForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExamineBForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    resize(333, 209);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QFont memoFont(QStringLiteral("宋体"));
    memoFont.setPixelSize(13);
    Memo1->setFont(memoFont);
    Memo1->setGeometry(0, 24, 329, 112);

    CnPanel1 = new TCnPanel(this);
    CnPanel1->setObjectName(QStringLiteral("CnPanel1"));
    CnPanel1->setColor(Qt::white);
    CnPanel1->setGeometry(345, 48, 334, 115);
    Image2 = new TImage(CnPanel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->move(0, 0);
    Image2->setAutoSize(true);

    Label1 = new QLabel(QStringLiteral("50分钟"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont labelFont(QStringLiteral("宋体"));
    labelFont.setPixelSize(13);
    Label1->setFont(labelFont);
    Label1->setGeometry(36, 187, 100, 13);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(87, 182, 100, 23);

    infoPanel = new TCnPanel(this);
    infoPanel->setObjectName(QStringLiteral("infoPanel"));
    infoPanel->setGeometry(348, 243, 331, 155);
    infoPanel->hide();

    SelectQuestionPanel = new TCnPanel(this);
    SelectQuestionPanel->setObjectName(QStringLiteral("SelectQuestionPanel"));
    SelectQuestionPanel->setColor(palette().color(QPalette::Base));
    SelectQuestionPanel->setGeometry(12, 242, 331, 157);
    SelectQuestionPanel->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
}

void TExamineBForm::FormCreate() {}
