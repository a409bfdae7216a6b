#pragma once

#include "platform/ui/TBitmapButton.h"
#include "platform/ui/TCnPanel.h"
#include "platform/ui/TImage.h"

#include <QLabel>
#include <QWidget>

// The score screen after a hand-in: the score, the answer card, and the ways back into the exam and out.
class TscoreCountForm : public QWidget {
    Q_OBJECT
public:
    explicit TscoreCountForm(QWidget *parent = nullptr);
    void FormCreate();

    void BitmapButton1Click();
    void BitmapButton2Click();

    TCnPanel *Panel1;
    TImage *Image1;
    TImage *Image2;
    QLabel *Label2;
    TBitmapButton *BitmapButton1;
    TBitmapButton *BitmapButton2;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

extern TscoreCountForm *scoreCountForm;
