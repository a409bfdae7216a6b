#pragma once

#include "platform/os/Clock.h"
#include "platform/ui/TBitmapButton.h"
#include "platform/ui/TCnPanel.h"
#include "platform/ui/TImage.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QWidget>

// The simulated candidate login shown full screen before every exam: the log-in button fills the bar in
// about a second, and then the exam opens. The entries are for show only.
class TloginForm : public QWidget {
    Q_OBJECT
public:
    explicit TloginForm(QWidget *parent = nullptr);
    void FormCreate();

    void BitmapButton1Click();
    void BitmapButton2Click();
    void Timer1Timer();

    TCnPanel *CnPanel1;
    TImage *image1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    TBitmapButton *BitmapButton1;
    TBitmapButton *BitmapButton2;
    QProgressBar *ProgressBar1;
    qv::os::ClockTimer *Timer1;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

extern TloginForm *loginForm;
