#include "update/share.h"

#include "update/Service.h"

#include <QTimer>

TshareForm *shareForm = nullptr;

TshareForm::TshareForm(QWidget *parent)
    : QWidget(parent), examTimer(new QTimer(this)), HTTPRIO1(new THTTPRIO(this)) {
    setObjectName(QStringLiteral("shareForm"));
    setWindowTitle(QStringLiteral("shareForm"));
    examTimer->setObjectName(QStringLiteral("examTimer"));
    HTTPRIO1->setObjectName(QStringLiteral("HTTPRIO1"));
    // Enabled from creation; nothing listens to it, so a slow tick keeps it from costing anything.
    examTimer->setInterval(1000);
    examTimer->start();
}

void TshareForm::FormCreate() {}
