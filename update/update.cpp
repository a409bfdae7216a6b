#include "update/update.h"

TupdateForm *updateForm = nullptr;

TupdateForm::TupdateForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("updateForm"));
}

void TupdateForm::FormCreate() {}
