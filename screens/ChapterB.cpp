#include "screens/ChapterB.h"

TChapterBForm *ChapterBForm = nullptr;

TChapterBForm::TChapterBForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChapterBForm"));
}

void TChapterBForm::FormCreate() {}
