#include "screens/scoreCount.h"

TscoreCountForm *scoreCountForm = nullptr;

TscoreCountForm::TscoreCountForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scoreCountForm"));
}

void TscoreCountForm::FormCreate() {}
