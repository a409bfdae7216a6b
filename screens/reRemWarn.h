#pragma once

#include "platform/ui/TBitmapButton.h"
#include "platform/ui/TImage.h"

#include <QDialog>

// The modal results of the two dialogs.
inline constexpr int ModalResultOk = 1;
inline constexpr int ModalResultCancel = 2;
inline constexpr int ModalResultNo = 7;

// The clear confirmation: a borderless modal window as large as one of its two pictures. The presenter puts
// the picture of the question asked at (0, 0) and the other outside the window.
class TreRemWarnForm : public QDialog {
    Q_OBJECT
public:
    explicit TreRemWarnForm(QWidget *parent = nullptr);
    void FormCreate();

    void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void BitmapButton2Click();
    void BitmapButton3Click();

    TImage *Image1; // asks about the wrong-question list
    TImage *Image2; // asks about the collection
    TBitmapButton *BitmapButton2;
    TBitmapButton *BitmapButton3;

    // Closed any other way than by its buttons (Escape, Alt+F4, the window manager): 2, which clears nothing.
    void reject() override;
};

extern TreRemWarnForm *reRemWarnForm;
