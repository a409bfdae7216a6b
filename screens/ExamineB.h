#pragma once

#include <QWidget>

class TExamineBForm : public QWidget {
    Q_OBJECT
public:
    explicit TExamineBForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TExamineBForm *ExamineBForm;
