#include "screens/ChapterB.h"

#include "platform/ui/Application.h"

TChapterBForm *ChapterBForm = nullptr;

TChapterBForm::TChapterBForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChapterBForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
}

void TChapterBForm::FormCreate() {}
