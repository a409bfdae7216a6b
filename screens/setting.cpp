#include "screens/setting.h"

TsettingForm *settingForm = nullptr;

TsettingForm::TsettingForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("settingForm"));
}

void TsettingForm::FormCreate() {}
