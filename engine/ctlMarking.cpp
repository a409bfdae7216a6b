#include "engine/ctlModel.h"

#include "engine/Kelv.h"
#include "engine/ctlSql.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/data/Connection.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/viewModel.h"

using qv::data::Query;

// Every write here lets the bank's error through, so a mark that was not stored is reported and its
// button keeps its colour instead of showing a state the bank does not hold.

namespace {

QString stateText(int state) {
    return QString::number(state);
}

// The current question, FQids[FPos - 1].
QString currentQid(const TCtl &ctl) {
    if (ctl.FPos < 1 || ctl.FPos > ctl.FQids.size())
        throw qv::Error(
            QStringLiteral("No current question (position %1 of %2)").arg(ctl.FPos).arg(ctl.FQids.size()));
    return ctl.FQids.at(ctl.FPos - 1);
}

void colourCurrent(const TCtl &ctl, int state) {
    const int index = ctl.FPos - 1;
    // A layout without a grid has no button to colour; what was stored stays stored.
    if (index < 0 || index >= QuestionButtons.size() || !QuestionButtons.at(index))
        return;
    Tview::ColourButton(QuestionButtons, state, index);
}

void setState(Query &query, const QString &table, const QString &column, const QString &qid, int state) {
    ctlsql::runQidStatement(query,
                            QStringLiteral("update ") + table + QStringLiteral(" set ") + column +
                                QStringLiteral("=:state where QID=:qid;"),
                            qid, QStringLiteral("state"), stateText(state));
}

} // namespace

void TCtl::Mark(int state, int answered) {
    if (FMode < 1 || FMode > 5)
        return;
    const QString qid = currentQid(*this);
    qv::data::Connection &bank = dbForm->UniConnection1;
    // A mode that writes two columns writes both or neither: a failure between them must not leave a
    // question out of the wrong-question set without its completion, or a paper row behind the bank.
    const bool own = !bank.inTransaction();
    try {
        Query query(bank);
        if (own)
            bank.startTransaction();
        switch (FMode) {
        case 1:
            setState(query, QStringLiteral("QuesCont"), QStringLiteral("chapRorW"), qid, state);
            break;
        case 2:
            if (state == 2) {
                if (ReadIni(QStringLiteral("profile.ini"), QStringLiteral("operate"),
                            QStringLiteral("errorOpeKind"), QStringLiteral("0")) == QLatin1String("1"))
                    setState(query, QStringLiteral("QuesCont"), QStringLiteral("examRorW"), qid, state);
                setState(query, QStringLiteral("QuesCont"), QStringLiteral("errorRorW"), qid, state);
            } else {
                setState(query, QStringLiteral("QuesCont"), QStringLiteral("examRorW"), qid, state);
            }
            break;
        case 3:
            setState(query, QStringLiteral("QuesCont"), QStringLiteral("collRorW"), qid, state);
            break;
        case 4:
        case 5:
            setState(query, QStringLiteral("QuesCont"), QStringLiteral("examRorW"), qid, state);
            query.setSql(
                QStringLiteral("update JtempExam set examRorW=:state,ansDo=:answered where QID=:qid;"));
            query.bindValue(QStringLiteral("qid"), qid);
            query.bindValue(QStringLiteral("state"), stateText(state));
            query.bindValue(QStringLiteral("answered"), answered);
            query.execute();
            break;
        }
        if (own)
            bank.commit();
    } catch (const std::exception &e) {
        if (own && bank.inTransaction()) {
            try {
                bank.rollback();
            } catch (const std::exception &) {
                // The write's own error is the one the candidate needs to see.
            }
        }
        throw qv::Error(QStringLiteral("答题记录未能保存：") + QString::fromUtf8(e.what()));
    }
}

void TCtl::MarkSeen() {
    Mark(1, 1);
    colourCurrent(*this, ButtonStateDone);
}

void TCtl::CompleteQuestion() {
    Mark(2, 1);
    colourCurrent(*this, ButtonStateDone);
}

void TCtl::Redo() {
    switch (FMode) {
    case 1:
        Mark(0, 0);
        break;
    case 2:
        Mark(1, 0);
        break;
    case 3:
        SetCollection(QStringLiteral("1"));
        break;
    case 4:
    case 5:
        Mark(1, 0);
        break;
    default:
        return;
    }
    ctlsql::saying(QStringLiteral("无法重新显示本题："), [&] { ShowQuestionAt(FPos); });
    colourCurrent(*this, FMode <= 3 ? ButtonStateNormal : ButtonStateDone);
}

void TCtl::FlagQuestion() {
    colourCurrent(*this, ButtonStateFlagged);
}

void TCtl::SetCollection(const QString &value) {
    bool whole = false;
    const int member = value.toInt(&whole);
    if (!whole)
        throw qv::Error(QStringLiteral("Not a collection value: \"%1\"").arg(value));
    const QString qid = currentQid(*this);
    ctlsql::saying(member ? QStringLiteral("收藏未能保存：") : QStringLiteral("未能移出收藏夹："), [&] {
        Query query(dbForm->UniConnection1);
        ctlsql::runQidStatement(query, QStringLiteral("update QuesCont set coll=:value where QID=:qid;"), qid,
                                QStringLiteral("value"), member);
    });
    colourCurrent(*this, ButtonStateSetChanged);
}

void TCtl::RemoveFromSet() {
    if (FMode == 2) {
        const QString qid = currentQid(*this);
        ctlsql::saying(QStringLiteral("未能移出错题："), [&] {
            Query query(dbForm->UniConnection1);
            ctlsql::runQidStatement(query, QStringLiteral("update QuesCont set examRorW='0' where QID=:qid;"),
                                    qid);
        });
        colourCurrent(*this, ButtonStateSetChanged);
    } else if (FMode == 3) {
        SetCollection(QStringLiteral("0"));
    }
}

void TCtl::ClearWrongSet() {
    ctlsql::saying(QStringLiteral("错题未能清除："), [] {
        Query query(dbForm->UniConnection1);
        TdbCtl::RunStatement(query, QStringLiteral("update quesCont set examRorW=0"));
    });
}

void TCtl::ClearCollection() {
    ctlsql::saying(QStringLiteral("收藏夹未能清空："), [] {
        Query query(dbForm->UniConnection1);
        TdbCtl::RunStatement(query, QStringLiteral("update quesCont set coll=0"));
    });
}

void TCtl::ShowAnswer(TShockwaveFlash *movie) {
    if (!PlayPressed)
        Tview::InvokeShowAnswer(movie);
}

void TCtl::PlayDemo(TShockwaveFlash *movie) {
    PlayPressed = true;
    const QString swfFile = ctlsql::saying(QStringLiteral("无法读取演示影片："), [this] {
        Query query(dbForm->UniConnection1);
        return ctlsql::readQidField(query, QStringLiteral("select swfFile from QuesCont where QID=:qid"),
                                    currentQid(*this), QStringLiteral("swfFile"));
    });
    Tview::ReloadAndPlayDemo(movie, TKelv::ProgramFolder() + QStringLiteral("data\\") + swfFile);
}
