#pragma once

#include "platform/ui/TBitmapButton.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TLabel.h"

#include <QComboBox>
#include <QDialog>

// The settings dialog: a borderless modal window whose background picture draws its title bar and labels.
// Each choice is written to "profile.ini" the moment it is made; closing saves nothing.
class TsettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TsettingForm(QWidget *parent = nullptr);
    void FormCreate();

    void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void eOpeKindCBoxSelect();
    void eDisKindCBoxSelect();
    void clearBitBtn1Click();
    void clearBitBtn2Click();
    void updateBitBtnClick();
    void saveBitBtnClick();
    void BitmapButton6Click();

    TImage *Image1;
    TBitmapButton *BitmapButton6;
    QComboBox *eOpeKindCBox;
    TBitmapButton *clearBitBtn1;
    TBitmapButton *clearBitBtn2;
    QComboBox *eDisKindCBox;
    TLabel *nowVerLabel;
    TBitmapButton *updateBitBtn;
    TLabel *onLineVerLabel;
    TBitmapButton *saveBitBtn;

    // Every way of closing ends the modal showing with 2, which nobody reads.
    void reject() override;
};

extern TsettingForm *settingForm;
