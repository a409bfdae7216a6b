#include "screens/setting.h"

#include "platform/ui/Application.h"

TsettingForm *settingForm = nullptr;

TsettingForm::TsettingForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("settingForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
}

void TsettingForm::FormCreate() {}
