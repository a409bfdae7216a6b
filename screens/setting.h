#pragma once

#include <QDialog>

class TsettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TsettingForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TsettingForm *settingForm;
