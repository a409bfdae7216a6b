#pragma once

#include <QDialog>

class TreRemWarnForm : public QDialog {
    Q_OBJECT
public:
    explicit TreRemWarnForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TreRemWarnForm *reRemWarnForm;
