#include "screens/ExamineB.h"

TExamineBForm *ExamineBForm = nullptr;

TExamineBForm::TExamineBForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExamineBForm"));
}

void TExamineBForm::FormCreate() {}
