#pragma once

#include <QWidget>

class TshareForm : public QWidget {
    Q_OBJECT
public:
    explicit TshareForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TshareForm *shareForm;
