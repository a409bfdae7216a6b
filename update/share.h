#pragma once

#include <QWidget>

class QTimer;
class THTTPRIO;

// Never shown: it owns the web-service client of the version check and the exam timer.
class TshareForm : public QWidget {
    Q_OBJECT
public:
    explicit TshareForm(QWidget *parent = nullptr);
    void FormCreate();

    QTimer *examTimer;
    THTTPRIO *HTTPRIO1;
};

extern TshareForm *shareForm;
