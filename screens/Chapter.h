#pragma once

#include "platform/flash/ShockwaveFlash.h"
#include <QWidget>

class TChapterForm : public QWidget {
    Q_OBJECT
public:
    explicit TChapterForm(QWidget *parent = nullptr);
    void FormCreate();

    TShockwaveFlash *ShockwaveFlash1;
};

extern TChapterForm *ChapterForm;
