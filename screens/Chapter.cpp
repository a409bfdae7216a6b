#include "screens/Chapter.h"

#include "platform/ui/Application.h"

TChapterForm *ChapterForm = nullptr;

TChapterForm::TChapterForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChapterForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    ShockwaveFlash1 = new TShockwaveFlash(this);
}

void TChapterForm::FormCreate() {}
