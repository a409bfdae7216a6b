/*
 * Declares the question screen's widget and the global pointer through which the other windows
 * reach it. Its child widgets are public members, so other code acts on them directly. The
 * floating practice window passes ShockwaveFlash1 to the controller from its show and play
 * buttons, and the exam window does so from its show button. The mouse-up handlers all take the
 * same (button, modifiers, position) parameters as the floating windows' handlers.
 */
#pragma once

#include "platform/flash/ShockwaveFlash.h"
#include "platform/ui/TBitmapButton.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TLabel.h"
#include "platform/ui/TScrollBox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

// The question screen: one borderless window for every mode. It plays the question movie; in the framed
// practice layouts it also carries the frame picture, the titles, the question, the question buttons and the
// tool buttons.
class TChapterForm : public QWidget {
    Q_OBJECT
public:
    explicit TChapterForm(QWidget *parent = nullptr);
    void FormCreate();

    void FormShow();
    void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    // Handler for a command and its argument string, both taken as plain text.
    void ShockwaveFlash1FSCommand(const QString &command, const QString &args);
    void prevBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void nextBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void showBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void playBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void redoBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void collBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void removeCollBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void backBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);

    TImage *Image1;
    QLabel *ChapterTitle;
    TImage *Image3;
    TLabel *QuestionTitle;
    QPlainTextEdit *Memo1;
    TImage *Image2;
    // The movie player. The floating windows reach it as ChapterForm->ShockwaveFlash1 whenever
    // their show or play buttons are released, so it must exist by then.
    TShockwaveFlash *ShockwaveFlash1;
    TScrollBox *ScrollBox1;
    TBitmapButton *prevBtn;
    TBitmapButton *nextBtn;
    TBitmapButton *showBtn;
    TBitmapButton *playBtn;
    TBitmapButton *redoBtn;
    TBitmapButton *collBtn;
    TBitmapButton *removeCollBtn;
    TBitmapButton *backBtn;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The floating windows dereference this pointer without a null check, so it must point to a built
// form before their show or play buttons can be used.
extern TChapterForm *ChapterForm;
