/*
 * Builds, places, colours and frees the numbered question-button grids, and turns a click on one
 * of them into showing that question. CreateButtonGrid fills every slot the array already has with
 * a new button, sets each up, names and numbers it, then parents and lays the buttons out row by
 * row. It records the grid's height in ButtonGridHeight through GridHeight. QuestionButtonClick
 * reads the question number back from the button's text, so the number set here is what picks the
 * question.
 */
#include "screens/viewModel.h"

#include "engine/ctlModel.h"
#include "engine/ctlSql.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/ChapterB.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/scoreCount.h"

TCnBitBtnArray QuestionButtons;
TCnBitBtnArray ScoreButtons;
int ButtonGridHeight = 0;

// Example: perRow 6, width 40, hGap 5; button i = 7 sits in column 1, row 1, at left + 45, top +
// height + vGap.
void Tview::CreateButtonGrid(TCnBitBtnArray &buttons, QWidget *parent, int left, int top, int vGap, int hGap,
                             int perRow, int width, int height) {
    const int count = static_cast<int>(buttons.size());
    for (int i = 0; i < count; ++i) {
        auto *button = new TCnBitBtn;
        buttons[i] = button;
        button->resize(width, height);
        button->setModernBtnStyle(TCnBitBtn::bsFlat);
        if (Ctl)
            Ctl->InitButtonState(i);
        if (View)
            QObject::connect(button, &QAbstractButton::clicked, View, &Tview::QuestionButtonClick);
    }
    for (int i = 0; i < count; ++i) {
        buttons[i]->setObjectName(QStringLiteral("Btn") + QString::number(i + 1));
        buttons[i]->setText(QString::number(i + 1));
    }
    for (int i = 0; i < count; ++i) {
        TCnBitBtn *button = buttons[i];
        button->setParent(parent);
        button->move(left + (i % perRow) * (width + hGap), top + (i / perRow) * (height + vGap));
        button->show();
    }
    ButtonGridHeight = GridHeight(count, perRow, height, vGap);
}

// The height counts at most MaxButtonsNoScroll buttons. Example: count 10, perRow 6, height 30,
// vGap 5 gives 2 rows, so 60 + 5 = 65; count 48 gives 7 full rows, so 210 + 30 = 240.
int Tview::GridHeight(int count, int perRow, int height, int vGap) {
    const int m = MaxButtonsNoScroll;
    const bool fullRows = count % perRow == 0;
    if (count <= m)
        return fullRows ? (count / perRow) * height + (count / perRow - 1) * vGap
                        : (count / perRow + 1) * height + (count / perRow) * vGap;
    return fullRows ? (m / perRow) * height + (m / perRow - 1) * vGap : (m / perRow) * (height + vGap);
}

// An index outside the array, or a button already deleted, is ignored.
void Tview::ColourButton(TCnBitBtnArray &buttons, int state, int index) {
    if (index < 0 || index >= buttons.size() || !buttons[index])
        return;
    buttons[index]->setButtonState(state);
}

// Entries stay in the list; because each is a QPointer, they read as null afterwards, and a null
// entry deletes nothing.
void Tview::FreeButtons(TCnBitBtnArray &buttons) {
    for (const QPointer<TCnBitBtn> &button : std::as_const(buttons))
        delete button.data();
}

// Only modes 1 to 5 react, and exam modes ignore clicks while the score screen is shown. The
// number must lie between 1 and the count of question ids; the panels are hidden after the
// question is asked for.
void Tview::QuestionButtonClick() {
    auto *button = qobject_cast<TCnBitBtn *>(sender());
    if (!button || !Ctl)
        return;
    const int mode = Ctl->FMode;
    if (mode < 1 || mode > 5)
        return;
    if ((mode == 4 || mode == 5) && scoreCountForm && scoreCountForm->isVisible())
        return;
    const int n = button->text().toInt();
    if (n < 1 || n > Ctl->FQids.size())
        return;
    ctlsql::saying(QStringLiteral("无法读取第%1题：").arg(n), [n] { Ctl->ShowQuestionAt(n); });
    if (ChapterBForm)
        ChapterBForm->SelectQuestionPanel->hide();
    if (mode >= 4 && ExamineBForm) {
        ExamineBForm->SelectQuestionPanel->hide();
        ExamineBForm->infoPanel->hide();
    }
}
