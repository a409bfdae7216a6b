#include "screens/Chapter.h"

TChapterForm *ChapterForm = nullptr;

TChapterForm::TChapterForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChapterForm"));
    ShockwaveFlash1 = new TShockwaveFlash(this);
}

void TChapterForm::FormCreate() {}
