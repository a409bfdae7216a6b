#include "screens/reRemWarn.h"

#include "platform/ui/Application.h"

TreRemWarnForm *reRemWarnForm = nullptr;

TreRemWarnForm::TreRemWarnForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("reRemWarnForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
}

void TreRemWarnForm::FormCreate() {}
