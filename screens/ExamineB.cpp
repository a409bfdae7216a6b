#include "screens/ExamineB.h"

#include "platform/ui/Application.h"

TExamineBForm *ExamineBForm = nullptr;

TExamineBForm::TExamineBForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExamineBForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
}

void TExamineBForm::FormCreate() {}
