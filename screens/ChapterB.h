#pragma once

#include "platform/ui/TBitmapButton.h"
#include "platform/ui/TCnPanel.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TScrollBox.h"

#include <QPlainTextEdit>
#include <QWidget>

// The floating practice window of the full-screen layout: a small stay-on-top window with the tool buttons,
// the question and the question picker; its show and play buttons act on the question screen's movie.
class TChapterBForm : public QWidget {
    Q_OBJECT
public:
    explicit TChapterBForm(QWidget *parent = nullptr);
    void FormCreate();

    void KeepFront();
    // Key is the virtual-key code; it is set to 0 when the key is swallowed.
    void FormKeyDown(int &key, Qt::KeyboardModifiers shift);
    void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void CnPanel1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void Memo1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void SelectQuestionPanelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void prevBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void nextBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void redoBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void collBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void removeCollBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void backBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void showBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void playBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void choBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void BitmapButton11Click();

    // The picker shows its question buttons by rows above its "返回" strip; these scroll them by a page.
    void pickerUpBtnClick();
    void pickerDownBtnClick();
    // How far the picker's question buttons are moved up, in pixels.
    int pickerOffset() const;
    void scrollPicker(int offset);

    TBitmapButton *prevBtn;
    TBitmapButton *nextBtn;
    TBitmapButton *redoBtn;
    TBitmapButton *collBtn;
    TBitmapButton *removeCollBtn;
    TBitmapButton *choBtn;
    QPlainTextEdit *Memo1;
    TCnPanel *CnPanel1;
    TImage *Image2;
    TCnPanel *SelectQuestionPanel;
    TScrollBox *ScrollBox1;
    TBitmapButton *BitmapButton11;
    TBitmapButton *backBtn;
    TBitmapButton *showBtn;
    TBitmapButton *playBtn;
    // Our additions to the picker: its lower strip, which covers buttons scrolled below the view, and the
    // two page buttons on it.
    TCnPanel *pickerFooter;
    TBitmapButton *pickerUpBtn;
    TBitmapButton *pickerDownBtn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void updatePicker();
};

extern TChapterBForm *ChapterBForm;
