#include "screens/scoreCount.h"

#include "platform/ui/Application.h"

TscoreCountForm *scoreCountForm = nullptr;

TscoreCountForm::TscoreCountForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scoreCountForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
}

void TscoreCountForm::FormCreate() {}
