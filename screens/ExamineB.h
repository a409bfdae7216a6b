#pragma once

#include "platform/os/Clock.h"
#include "platform/ui/TBitmapButton.h"
#include "platform/ui/TCnPanel.h"
#include "platform/ui/TImage.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

// The exam clock: the exam's length and the seconds the current exam has run.
extern int ExamSeconds;
extern int ExamElapsed;
// The input-method items are added to the menu at the first show of the exam window only.
extern bool ImeMenuBuilt;

// The floating exam window beside the exam's question screen: tool buttons, the question, the countdown,
// the question picker, the candidate's particulars and the input-method switcher.
class TExamineBForm : public QWidget {
    Q_OBJECT
public:
    explicit TExamineBForm(QWidget *parent = nullptr);
    void FormCreate();
    void FormShow();

    void KeepFront();
    // Key is the virtual-key code; it is set to 0 when the key is swallowed.
    void FormKeyDown(int &key, Qt::KeyboardModifiers shift);
    void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void SelectQuestionPanelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void Memo1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void infoPanelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void Image2MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void prevBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void nextBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void redoBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void markBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void showBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void endBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void choBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void infBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void BitmapButton11MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void BitmapButton10Click();
    void immBtnClick();
    void en1Click(QAction *item);
    void Timer1Timer();

    // Makes the listed input method of that description active; an unknown one keeps the active layout.
    static void ActivateImeByName(const QString &name);
    // Switches the active input method between Chinese and English input.
    void ToggleImeMode();

    TBitmapButton *prevBtn;
    TBitmapButton *nextBtn;
    TBitmapButton *redoBtn;
    TBitmapButton *markBtn;
    TBitmapButton *choBtn;
    QPlainTextEdit *Memo1;
    TCnPanel *CnPanel1;
    TImage *Image2;
    TBitmapButton *endBtn;
    TBitmapButton *infBtn;
    TBitmapButton *showBtn;
    QFrame *Bevel1;
    TImage *Image4;
    QLabel *Label1;
    QProgressBar *ProgressBar1;
    TImage *Image3;
    QPushButton *immBtn;
    TCnPanel *infoPanel;
    TImage *Image1;
    TBitmapButton *BitmapButton10;
    TCnPanel *SelectQuestionPanel;
    TBitmapButton *BitmapButton11;
    qv::os::ClockTimer *Timer1;
    QMenu *ImesPopMenu;
    QAction *en1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void hidePanels();
};

extern TExamineBForm *ExamineBForm;
