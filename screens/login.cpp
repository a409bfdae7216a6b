#include "screens/login.h"

TloginForm *loginForm = nullptr;

TloginForm::TloginForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginForm"));
}

void TloginForm::FormCreate() {}
