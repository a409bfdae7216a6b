#pragma once

#include "platform/ui/TCnPanel.h"
#include "platform/ui/TImage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

// The exam clock: the exam's length and the seconds the current exam has run.
extern int ExamSeconds;
extern int ExamElapsed;

// The floating exam window beside the exam's question screen.
class TExamineBForm : public QWidget {
    Q_OBJECT
public:
    explicit TExamineBForm(QWidget *parent = nullptr);
    void FormCreate();

    QPlainTextEdit *Memo1;
    TCnPanel *CnPanel1;
    TImage *Image2;
    QLabel *Label1;
    QProgressBar *ProgressBar1;
    TCnPanel *infoPanel;
    TCnPanel *SelectQuestionPanel;
    QTimer *Timer1;
};

extern TExamineBForm *ExamineBForm;
