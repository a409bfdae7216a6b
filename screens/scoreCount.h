#pragma once

#include <QWidget>

class TscoreCountForm : public QWidget {
    Q_OBJECT
public:
    explicit TscoreCountForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TscoreCountForm *scoreCountForm;
