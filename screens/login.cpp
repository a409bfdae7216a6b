#include "screens/login.h"

#include "platform/ui/Application.h"

TloginForm *loginForm = nullptr;

TloginForm::TloginForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
}

void TloginForm::FormCreate() {}
