#pragma once

#include <QWidget>

class TupdateForm : public QWidget {
    Q_OBJECT
public:
    explicit TupdateForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TupdateForm *updateForm;
