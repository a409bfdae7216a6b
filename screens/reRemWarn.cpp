#include "screens/reRemWarn.h"

TreRemWarnForm *reRemWarnForm = nullptr;

TreRemWarnForm::TreRemWarnForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("reRemWarnForm"));
}

void TreRemWarnForm::FormCreate() {}
