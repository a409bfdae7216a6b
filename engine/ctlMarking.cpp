#include "engine/ctlModel.h"

#include "engine/Kelv.h"
#include "engine/ctlSql.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/data/Connection.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/viewModel.h"

#include <QVariant>

#include <utility>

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

const QStringList &paperColumns() {
    static const QStringList columns{QStringLiteral("JID"),  QStringLiteral("CID"),
                                     QStringLiteral("QID"),  QStringLiteral("examRorW"),
                                     QStringLiteral("mark"), QStringLiteral("ansDo")};
    return columns;
}

QList<QVariantList> readPaper(qv::data::Connection &bank) {
    QList<QVariantList> paper;
    Query query(bank);
    query.setSql(QStringLiteral("select JID, CID, QID, examRorW, mark, ansDo from JtempExam order by JID"));
    query.open();
    for (; !query.eof(); query.next()) {
        QVariantList row;
        for (const QString &column : paperColumns())
            row.append(query.fieldIsNull(column) ? QVariant() : QVariant(query.fieldAsString(column)));
        paper.append(row);
    }
    return paper;
}

} // namespace

// Closing the connection ends a transaction that would otherwise never commit, and every later write with
// it. The exam paper is a temporary table of the connection and would go too, so it is carried over: as
// the mark found it when it has read it, so a mark that was not stored does not come back with the paper.
QString TCtl::reopenBank(std::optional<PaperRows> committed) {
    qv::data::Connection &bank = dbForm->UniConnection1;
    if (bank.inTransaction()) {
        try {
            bank.rollback(); // so the paper read below is the one last committed
        } catch (const std::exception &) {
            // Closing discards it all the same.
        }
    }
    if (!committed) {
        try {
            committed = readPaper(bank);
        } catch (const std::exception &e) {
            qCWarning(lcBank).noquote()
                << "the exam paper could not be read before the bank was reopened:" << e.what();
        }
    }
    // A paper that could not be read is not made again empty: marks would land in the bank alone and the
    // hand-in would score nothing. A paper once lost stays lost until a new one is made.
    if (!committed)
        m_paperLost = true;
    m_paperToRestore = committed.value_or(PaperRows{});
    bank.setOpenedHandler([] {
        if (Ctl)
            Ctl->restorePaper();
    });
    bank.close();
    QString said;
    try {
        bank.open();
        said = QStringLiteral("，题库已重新打开");
    } catch (const std::exception &e) {
        // The paper goes back with the next open that succeeds.
        qCWarning(lcBank).noquote() << "the bank could not be opened again:" << e.what();
        said = QStringLiteral("，题库未能重新打开：") + QString::fromUtf8(e.what());
    }
    if (m_paperLost && isExamMode(FMode))
        said += QStringLiteral("；试卷的答题情况无法读取，本场考试不能评分");
    return said;
}

void TCtl::restorePaper() {
    if (!m_paperToRestore)
        return;
    const PaperRows paper = *std::exchange(m_paperToRestore, std::nullopt);
    qv::data::Connection &bank = dbForm->UniConnection1;
    try {
        Query query(bank);
        TdbCtl::RunStatement(query, JtempExamDropSql);
        TdbCtl::RunStatement(query, JtempExamCreateSql);
        for (const QVariantList &row : paper) {
            query.setSql(QStringLiteral("insert into JtempExam(JID, CID, QID, examRorW, mark, ansDo) "
                                        "values(:JID, :CID, :QID, :examRorW, :mark, :ansDo)"));
            for (qsizetype i = 0; i < paperColumns().size(); ++i)
                query.bindValue(paperColumns().at(i), row.at(i));
            query.execute();
        }
    } catch (const std::exception &e) {
        qCWarning(lcBank).noquote() << "the exam paper could not be put back:" << e.what();
        m_paperLost = true;
        try {
            Query query(bank);
            TdbCtl::RunStatement(query, JtempExamDropSql);
            TdbCtl::RunStatement(query, JtempExamCreateSql);
        } catch (const std::exception &) {
            // The reads of the paper then report the missing table.
        }
    }
}

void TCtl::Mark(int state, int answered) {
    if (FMode < 1 || FMode > 5)
        return;
    const QString qid = currentQid(*this);
    qv::data::Connection &bank = dbForm->UniConnection1;
    // A transaction already open belongs to a write that never ended: joining it would leave this mark,
    // and every one after it, in a transaction that never commits.
    if (bank.inTransaction()) {
        throw qv::Error(QStringLiteral("答题记录未能保存：题库中有一项未结束的写入") +
                        reopenBank(std::nullopt));
    }
    // A mode that writes two columns writes both or neither: a failure between them must not leave a
    // question out of the wrong-question set without its completion, or a paper row behind the bank.
    std::optional<PaperRows> committed;
    try {
        Query query(bank);
        bank.startTransaction();
        // A mark is in both the bank and the paper or in neither. Checked once the bank is open: the open
        // is what puts back a paper left behind by a reopen, or finds it lost.
        if (isExamMode(FMode) && m_paperLost)
            throw qv::Error(QStringLiteral("试卷的答题情况无法读取"));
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
            // Read before this mark writes it: what a reopen carries over if the mark cannot be undone.
            committed = readPaper(bank);
            setState(query, QStringLiteral("QuesCont"), QStringLiteral("examRorW"), qid, state);
            query.setSql(
                QStringLiteral("update JtempExam set examRorW=:state,ansDo=:answered where QID=:qid;"));
            query.bindValue(QStringLiteral("qid"), qid);
            query.bindValue(QStringLiteral("state"), stateText(state));
            query.bindValue(QStringLiteral("answered"), answered);
            query.execute();
            break;
        }
        bank.commit();
    } catch (const std::exception &e) {
        QString text = QStringLiteral("答题记录未能保存：") + QString::fromUtf8(e.what());
        if (bank.inTransaction()) {
            try {
                bank.rollback();
            } catch (const std::exception &rollback) {
                text += QStringLiteral("；撤销这次写入时出错：") + QString::fromUtf8(rollback.what()) +
                        reopenBank(committed);
            }
        }
        throw qv::Error(text);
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
