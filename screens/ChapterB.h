#pragma once

#include <QWidget>

class TChapterBForm : public QWidget {
    Q_OBJECT
public:
    explicit TChapterBForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TChapterBForm *ChapterBForm;
