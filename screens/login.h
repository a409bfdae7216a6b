#pragma once

#include <QWidget>

class TloginForm : public QWidget {
    Q_OBJECT
public:
    explicit TloginForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TloginForm *loginForm;
