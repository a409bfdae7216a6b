/*
 * Drives a practice or exam session over an ordered list of question ids in FQids, with FPos as
 * the 1-based current position and FCount as the list's length. startMode fills the list by mode:
 * modes 1 to 3 select ids from QuesCont by chapter, by examRorW=1 or by coll=1, and modes 4 and 5
 * take them from FixedExam and RandomExam. It then either lays out a grid of question buttons and
 * shows the first question, or enters the exam. ShowQuestion, NextQuestion and PrevQuestion all
 * end in ShowQuestionAt, which reads every field of a question before moving FPos and handing the
 * fields to the view. ctlsql::saying puts a step-specific text in front of bank errors from the
 * public entry points.
 */
#include "engine/ctlModel.h"

#include "engine/Kelv.h"
#include "engine/ctlSql.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/os/Taskbar.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/viewModel.h"

#include <exception>

using qv::data::Query;

namespace {

// One button grid's layout in pixels: button height and width, buttons per row, horizontal and
// vertical gaps, and the grid's top-left offset inside its parent.
struct GridSpec {
    int height;
    int width;
    int perRow;
    int hGap;
    int vGap;
    int top;
    int left;
    bool onPicker; // the floating practice window's picker instead of the question screen's box
    bool hideTaskbar;
};

// The practice grids by base resolution class and screen fit; null for a combination without one.
const GridSpec *practiceGrid(int tid, int fit) {
    // Classes 1 and 2 differ only in button size (23x23 against 24x26), and the compact variants
    // also hide the taskbar. Full screen shares one larger grid of ten per row, placed on the
    // picker, for both classes.
    static constexpr GridSpec framed1{23, 23, 7, 1, 1, 0, 0, false, false};
    static constexpr GridSpec compact1{23, 23, 7, 1, 1, 0, 0, false, true};
    static constexpr GridSpec framed2{24, 26, 7, 1, 1, 0, 0, false, false};
    static constexpr GridSpec compact2{24, 26, 7, 1, 1, 0, 0, false, true};
    static constexpr GridSpec fullScreen{28, 29, 10, 4, 3, 2, 2, true, false};
    // Any other resolution class gets no grid, so BuildButtonGrid returns before creating any
    // button.
    if (tid != 1 && tid != 2)
        return nullptr;
    switch (fit) {
    case FitFramed:
        return tid == 1 ? &framed1 : &framed2;
    case FitCompact:
        return tid == 1 ? &compact1 : &compact2;
    case FitFullScreen:
        return &fullScreen;
    default:
        return nullptr;
    }
}

// positionOf compares ids in this quoted form, so Locate's callers pass ids already quoted, while
// ShowQuestion quotes a bare id first.
QString quoted(const QString &qid) {
    return QLatin1Char('"') + qid + QLatin1Char('"');
}

// The 1-based position of the first entry that, put between double quotes, equals quotedQid; 0 for none.
int positionOf(const QStringList &qids, const QString &quotedQid) {
    for (qsizetype i = 0; i < qids.size(); ++i) {
        if (quoted(qids.at(i)) == quotedQid)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

qv::Error notInList(const QString &quotedQid) {
    return qv::Error(QStringLiteral("The question %1 is not in the current list").arg(quotedQid));
}

void endOfListBox(const QString &text) {
    qv::ui::messageBox(QStringLiteral("提示"), text, qv::ui::Icon::Warning, qv::ui::Buttons::Ok);
}

// What a mode's start says before the bank's error when it cannot read what it shows.
QString cannotOpen(int mode) {
    // Modes 4, 5 and any unknown mode share the exam text.
    switch (mode) {
    case 1:
        return QStringLiteral("无法打开练习：");
    case 2:
        return QStringLiteral("无法打开错题复习：");
    case 3:
        return QStringLiteral("无法打开收藏夹：");
    default:
        return QStringLiteral("无法打开考试：");
    }
}

} // namespace

// Only the bank's DataError gets the mode's prefix; other errors from startMode reach the caller
// unchanged.
void TCtl::StartMode(int chapterId, int examNo) {
    ctlsql::saying(cannotOpen(FMode), [&] { startMode(chapterId, examNo); });
}

void TCtl::startMode(int chapterId, int examNo) {
    Query query(dbForm->UniConnection1);
    switch (FMode) {
    case 1:
        // The chapter id goes into the text as a number. The list keeps the priority order that
        // numberAt later reads back as the question number.
        FQids =
            TdbCtl::ListQids(query, QStringLiteral("select distinct QID from QuesCont where CID=") +
                                        QString::number(chapterId) + QStringLiteral(" order by priority"));
        break;
    case 2:
        FQids = TdbCtl::ListQids(
            query, QStringLiteral("select distinct QID from QuesCont where examRorW=1 order by CID"));
        break;
    case 3:
        FQids = TdbCtl::ListQids(
            query, QStringLiteral("select distinct QID from QuesCont where coll=1 order by CID"));
        break;
    case 4:
        FQids = FixedExam(examNo);
        break;
    case 5:
        FQids = RandomExam();
        break;
    default:
        FQids.clear();
        break;
    }
    // Set once the list is read: a list that cannot be read leaves the mode's earlier state as it was.
    FPos = 1;
    FCount = static_cast<int>(FQids.size());
    // An empty list stops here with FPos at 1 and no grid or question shown. NextQuestion and
    // PrevQuestion then show only their message box.
    if (FCount == 0)
        return;

    // The grid exists before ShowQuestionAt(1) runs, so that the first button can be highlighted.
    if (isPracticeMode(FMode)) {
        BuildButtonGrid();
        Tview::SizeButtonPanel(FTid, TKelv::ScreenFit(FTid), ButtonGridHeight);
        Tview::LayoutQuestionScreen(FMode, TKelv::ScreenFit(FTid), FTid);
        ShowQuestionAt(1);
    } else if (isExamMode(FMode)) {
        EnterExam(1);
    }
}

void TCtl::BuildButtonGrid() {
    // One slot per question id, made anew for each list. Position pos maps to index pos - 1, which
    // HighlightCurrent and InitButtonState rely on.
    QuestionButtons = TCnBitBtnArray(FQids.size());
    const GridSpec *grid = practiceGrid(FTid, TKelv::ScreenFit(FTid));
    if (!grid)
        return;
    // The full-screen grid goes on the floating window's picker; the others go in the question
    // screen's scroll box.
    QWidget *parent = grid->onPicker ? static_cast<QWidget *>(ChapterBForm->SelectQuestionPanel)
                                     : static_cast<QWidget *>(ChapterForm->ScrollBox1);
    Tview::CreateButtonGrid(QuestionButtons, parent, grid->left, grid->top, grid->vGap, grid->hGap,
                            grid->perRow, grid->width, grid->height);
    if (grid->hideTaskbar)
        qv::os::Taskbar::hide();
}

// Takes an id without quotes. An id not in the list raises an error after clearing PlayPressed, as
// ShowQuestionAt itself would.
void TCtl::ShowQuestion(const QString &qid) {
    const int pos = positionOf(FQids, quoted(qid));
    if (pos == 0) {
        PlayPressed = false;
        throw notInList(quoted(qid));
    }
    ShowQuestionAt(pos);
}

void TCtl::ShowQuestionAt(int pos) {
    // PlayPressed is cleared first, so even a bad position or a failed read leaves it false.
    PlayPressed = false;
    // pos is 1-based: with 10 ids, positions 1 to 10 are valid and 0 or 11 raise an error.
    // NextQuestion and PrevQuestion clamp before calling, so they avoid this.
    if (pos < 1 || pos > FQids.size())
        throw qv::Error(QStringLiteral("No question at position %1 of %2").arg(pos).arg(FQids.size()));
    const QString qid = FQids.at(pos - 1);
    // Everything is read before the position moves: a read that fails leaves the candidate on the question
    // still shown, and what is marked next goes to that question.
    Query query(dbForm->UniConnection1);
    // Each read gives "0" when the question has no such row or the value is NULL, so a missing
    // field shows as "0" instead of failing.
    const QString swfFile = ctlsql::readQidField(
        query, QStringLiteral("select swfFile from QuesCont where QID=:qid"), qid, QStringLiteral("swfFile"));
    const QString chapterName = ctlsql::readQidField(
        query,
        QStringLiteral(
            "select b.[cName] from QuesCont a inner join chap b on a.[CID]=b.[CID] where QID=:qid"),
        qid, QStringLiteral("cName"));
    const QString ask = ctlsql::readQidField(query, QStringLiteral("select ask from QuesCont where QID=:qid"),
                                             qid, QStringLiteral("ask"));
    const QString askPic = ctlsql::readQidField(
        query, QStringLiteral("select askPic from QuesCont where QID=:qid"), qid, QStringLiteral("askPic"));
    // Practice modes never read the exam table, so they keep "0" and take neither exam branch
    // below.
    QString examState = QStringLiteral("0");
    if (isExamMode(FMode))
        examState =
            ctlsql::readQidField(query, QStringLiteral("select examRorW from JtempExam where QID=:qid"), qid,
                                 QStringLiteral("examRorW"));
    const int number = numberAt(pos);
    // ReadFirstField logs a failing select instead of raising it. The query is then left closed
    // with no columns, so fieldAsString raises FieldNotFoundError, a DataError, and the question
    // still fails before FPos moves.
    const QString km =
        TdbCtl::ReadFirstField(query, QStringLiteral("select km from user"), QStringLiteral("km"));

    FPos = pos;
    Tview::PresentQuestion(FMode, swfFile, chapterName, ask, askPic, number, km);

    if (isPracticeMode(FMode)) {
        try {
            HighlightCurrent();
        } catch (const std::exception &) {
            // A practice without buttons (a screen too small for any grid) still shows its question.
        }
    } else if (isExamMode(FMode)) {
        // In an exam, a question whose examRorW is "2" is shown with ShockwaveFlash1 disabled and
        // is not marked. Any other value, including "0" for no row, enables it and calls MarkSeen.
        if (examState != QLatin1String("2")) {
            ChapterForm->ShockwaveFlash1->setEnabled(true);
            MarkSeen();
        } else {
            ChapterForm->ShockwaveFlash1->setEnabled(false);
        }
        // This request is sent for every exam question, whichever branch ran.
        ChapterForm->ShockwaveFlash1->CallFunction(
            Tview::Request(QStringLiteral("OperationType"), QStringLiteral("3")));
    }
}

// Takes an id already in double quotes and returns the display number, not the position. A missing
// id sets FPos to 0 before the error is raised.
int TCtl::Locate(const QString &quotedQid) {
    const int pos = positionOf(FQids, quotedQid);
    FPos = pos;
    if (pos == 0)
        throw notInList(quotedQid);
    return numberAt(pos);
}

// Exam questions are numbered by position and practice questions by their priority column. For
// example, priority "12" gives 12, a non-integer such as "3a" gives 1, and a missing row, read as
// "0", gives 0.
int TCtl::numberAt(int pos) const {
    if (isExamMode(FMode))
        return pos;
    Query query(dbForm->UniConnection1);
    const QString priority =
        ctlsql::readQidField(query, QStringLiteral("select priority from quesCont where QID=:qid"),
                             FQids.at(pos - 1), QStringLiteral("priority"));
    bool whole = false;
    const int number = priority.toInt(&whole);
    return whole ? number : 1;
}

void TCtl::HighlightCurrent() {
    // Every existing button loses its border first, so only the current one keeps it; null slots
    // are skipped.
    for (const auto &button : QuestionButtons) {
        if (button)
            button->setFlatBorder(false);
    }
    // FPos must already hold the new position. A missing button raises an error, which
    // ShowQuestionAt swallows in practice modes.
    const qsizetype index = FPos - 1;
    if (index < 0 || index >= QuestionButtons.size() || !QuestionButtons.at(index))
        throw qv::Error(QStringLiteral("No question button at position %1").arg(FPos));
    QuestionButtons.at(index)->setFlatBorder(true);
}

int TCtl::GetPos() const {
    return FPos;
}

void TCtl::NextQuestion() {
    // The position moves when the question has been shown: a failed read leaves it where it was.
    int pos = FPos + 1;
    // Past the end the position stays on the last question, after the message box. For example,
    // FPos 10 of 10 gives 10, and that question is shown again.
    if (pos > FQids.size()) {
        pos = static_cast<int>(FQids.size());
        endOfListBox(QStringLiteral("已经是最后一题了"));
    }
    if (pos < 1)
        return; // no list to move in
    ctlsql::saying(QStringLiteral("无法读取下一题："), [&] { ShowQuestionAt(pos); });
}

void TCtl::PrevQuestion() {
    int pos = FPos - 1;
    // Before the start, the first question is shown again after the message box.
    if (pos <= 0) {
        pos = 1;
        endOfListBox(QStringLiteral("已经是第一题了"));
    }
    if (pos > FQids.size())
        return; // no list to move in
    ctlsql::saying(QStringLiteral("无法读取上一题："), [&] { ShowQuestionAt(pos); });
}

// index is 0-based, unlike FPos. Only practice modes have a button state, read from the column
// that belongs to the mode.
void TCtl::InitButtonState(int index) {
    if (!isPracticeMode(FMode) || index < 0 || index >= FQids.size())
        return;
    // Indexed by FMode - 1: mode 1 reads chapRorW, mode 2 errorRorW and mode 3 collRorW.
    static const QString columns[] = {QStringLiteral("chapRorW"), QStringLiteral("errorRorW"),
                                      QStringLiteral("collRorW")};
    const QString &column = columns[FMode - 1];
    Query query(dbForm->UniConnection1);
    const QString state = ctlsql::readQidField(
        query, QStringLiteral("select ") + column + QStringLiteral(" from quesCont where QID=:qid"),
        FQids.at(index), column);
    // Only state "2" colours the button as done. Any other value, "0" for no row included, leaves
    // the button as it is.
    if (state == QLatin1String("2"))
        Tview::ColourButton(QuestionButtons, ButtonStateDone, index);
}

// ShockwaveFlash1 is enabled again because an exam question may have left it disabled.
void TCtl::BackToMain() {
    ChapterForm->ShockwaveFlash1->setEnabled(true);
    Tview::BackToMain();
}
