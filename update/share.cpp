#include "update/share.h"

TshareForm *shareForm = nullptr;

TshareForm::TshareForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shareForm"));
}

void TshareForm::FormCreate() {}
