#include "engine/ctlModel.h"

#include "engine/Kelv.h"
#include "engine/ctlSql.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/os/Taskbar.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/ExamineB.h"
#include "screens/scoreCount.h"
#include "screens/viewModel.h"

#include <QRegularExpression>
#include <QVariant>

#include <exception>
#include <optional>
#include <random>
#include <unordered_set>

using qv::data::Query;

namespace {

// Only the blanks that SQL itself skips around a number.
QString trimSqlBlanks(const QString &text) {
    static const QString blanks = QStringLiteral(" \t\n\f\r");
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blanks.contains(text.at(begin)))
        ++begin;
    while (end > begin && blanks.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A piece of an exam-room item as the number SQLite reads when the piece stands bare in a statement:
// " 2" and "+2" are the integer 2, "1.0" and "1e0" the real 1.0 (equal to an integer 1 in the bank),
// "0x10" the integer 16. Anything else is no number: the room cannot be read.
std::optional<QVariant> roomNumber(const QString &piece) {
    QString text = trimSqlBlanks(piece);
    if (text.startsWith(QLatin1Char('+')))
        text = trimSqlBlanks(text.mid(1));
    static const QRegularExpression hex(QStringLiteral("^0[xX]([0-9a-fA-F]{1,16})$"));
    static const QRegularExpression decimal(
        QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    static const QRegularExpression integer(QStringLiteral("^[0-9]+$"));
    if (const auto m = hex.match(text); m.hasMatch()) {
        bool ok = false;
        const qulonglong bits = m.captured(1).toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        return QVariant(static_cast<qlonglong>(bits)); // SQLite reads the 64 bits as a signed integer
    }
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    if (integer.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok)
            return QVariant(value);
        // Too large for an integer: SQLite reads it as a real.
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QVariant(value);
}

// The score as the shortest decimal text: right × 2.5 has at most one decimal, .5.
QString scoreText(qlonglong right) {
    const qlonglong tenths = right * 25;
    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        text += QStringLiteral(".5");
    return text;
}

void freeEarlierExamButtons() {
    TCnPanel *picker = ExamineBForm->SelectQuestionPanel;
    // The picker's own close button is not a question button and stays.
    const auto buttons = picker->findChildren<TCnBitBtn *>(Qt::FindDirectChildrenOnly);
    for (TCnBitBtn *button : buttons)
        delete button;
}

} // namespace

void TCtl::CreateExamTable() {
    // A paper still waiting to be put back after a reopen is replaced by this one.
    m_paperToRestore.reset();
    Query query(dbForm->UniConnection1);
    TdbCtl::RunStatement(query, JtempExamDropSql);
    TdbCtl::RunStatement(query, JtempExamCreateSql);
    m_paperLost = false;
}

void TCtl::EmptyTable(const QString &name) {
    Query query(dbForm->UniConnection1);
    query.setSql(QStringLiteral("delete from JtempExam where exists(SELECT count(*) FROM sqlite_temp_master "
                                "WHERE type=\"table\" AND name=:name);"));
    query.bindValue(QStringLiteral("name"), name);
    query.execute();
}

namespace {

constexpr int PaperSize = 40;

// Draws the paper by picking rowids at random and keeping those that hold a question, each once: every
// question is as likely as with "order by RANDOM()", without reading and sorting the whole bank. False when
// the bank is small or too sparse for that; the caller then draws with the statement.
bool drawByRowid(Query &query) {
    query.setSql(QStringLiteral("select min(rowid) as lo, max(rowid) as hi from quesCont"));
    query.open();
    if (query.eof() || query.fieldIsNull(QStringLiteral("lo")))
        return false;
    const qint64 lo = query.fieldAsString(QStringLiteral("lo")).toLongLong();
    const qint64 hi = query.fieldAsString(QStringLiteral("hi")).toLongLong();
    if (hi - lo + 1 < 4 * PaperSize)
        return false;
    std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<qint64> pick(lo, hi);
    std::unordered_set<qint64> tried;
    int drawn = 0;
    for (int attempt = 0; drawn < PaperSize && attempt < 50 * PaperSize; ++attempt) {
        const qint64 rowid = pick(random);
        if (!tried.insert(rowid).second)
            continue;
        query.setSql(QStringLiteral(
            "insert into JtempExam(CID,QID) select CID,QID from quesCont where rowid=:rowid;"));
        query.bindValue(QStringLiteral("rowid"), rowid);
        query.execute();
        drawn += query.rowsAffected();
    }
    return drawn == PaperSize;
}

} // namespace

QStringList TCtl::RandomExam() {
    CreateExamTable();
    EmptyTable(QStringLiteral("JtempExam"));
    Query query(dbForm->UniConnection1);
    bool drawn = false;
    try {
        drawn = drawByRowid(query);
    } catch (const std::exception &e) {
        // A bank whose questions have no rowid, or any other fault of the shortcut: the statement below
        // draws the paper on its own, and reports a fault of the bank itself.
        qCInfo(lcBank).noquote() << "the paper is drawn by the plain statement:" << e.what();
    }
    if (!drawn) {
        // Made anew, so a half-drawn paper leaves nothing and the numbering starts again at 1.
        CreateExamTable();
        TdbCtl::RunStatement(
            query,
            QStringLiteral(
                " insert into JtempExam(CID,QID) select CID,QID from quesCont order by RANDOM() limit 40;"));
    }
    return TdbCtl::ListQids(query, QStringLiteral("select QID from JtempExam  order by JID;"));
}

QStringList TCtl::FixedExam(int room) {
    Query query(dbForm->UniConnection1);
    // A room that cannot be read is a fault of the bank, not an empty room.
    query.setSql(QStringLiteral("select examroom from exam where eid=:eid"));
    query.bindValue(QStringLiteral("eid"), room);
    query.open();
    const QString list = query.fieldAsString(QStringLiteral("examroom"), QStringLiteral("0"));
    // The room's text comes from the bank and its updates: its numbers are bound, never spliced. Every item
    // is read before the paper is touched, so a faulty room leaves the last paper as it was.
    struct Item {
        QVariant cid, priority;
    };
    QList<Item> paper;
    const QStringList items = TKelv::Split(list, QStringLiteral(","));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        const QStringList parts = TKelv::Split(item, QStringLiteral("-"));
        // Without a hyphen an item has no priority and names no question: the empty piece of a doubled or
        // trailing comma, or the "0" of a room without a list.
        if (parts.size() < 2)
            continue;
        const std::optional<QVariant> cid = roomNumber(parts.at(0));
        const std::optional<QVariant> priority = roomNumber(parts.at(1));
        if (!cid || !priority)
            throw qv::Error(QStringLiteral("考场%1的第%2项“%3”不是“章节号-题号”，无法组卷")
                                .arg(room)
                                .arg(i + 1)
                                .arg(item));
        paper.append({*cid, *priority});
    }
    CreateExamTable();
    EmptyTable(QStringLiteral("JtempExam"));
    for (const Item &item : paper) {
        query.setSql(QStringLiteral("insert into JtempExam(CID,QID) select CID,QID from quesCont where "
                                    "CID=:cid and priority=:priority;"));
        query.bindValue(QStringLiteral("cid"), item.cid);
        query.bindValue(QStringLiteral("priority"), item.priority);
        query.execute();
    }
    return TdbCtl::ListQids(query, QStringLiteral("select QID from JtempExam order by JID;"));
}

void TCtl::EnterExam(int phase) {
    if (phase == 1) {
        Tview::LoginScreen(1);
        return;
    }
    if (phase != 2)
        return;
    if (FQids.isEmpty())
        throw qv::Error(QStringLiteral("考场为空"));
    Tview::LoginScreen(2);
    Tview::LayoutQuestionScreen(FMode, TKelv::ScreenFit(FTid), FTid);
    freeEarlierExamButtons();
    QuestionButtons = TCnBitBtnArray(FQids.size());
    Tview::CreateButtonGrid(QuestionButtons, ExamineBForm->SelectQuestionPanel, 2, 2, 3, 4, 10, 29, 28);
    ctlsql::saying(QStringLiteral("无法打开考试："), [&] { ShowQuestionAt(1); });
    if (qv::ui::Screen::height() <= 800)
        qv::os::Taskbar::hide();
}

void TCtl::HandIn() {
    if (isPracticeMode(FMode)) {
        Tview::FreeButtons(QuestionButtons);
        BackToMain();
        return;
    }
    if (!isExamMode(FMode))
        return;
    const QString question = QStringLiteral("\"交卷\"表示您已经完成本次考试，\r\n"
                                            "交卷完成后，您将不能重新登录进入本场考试。\r\n"
                                            "按\"确定\"同意交卷，按\"取消\"继续本场考试");
    if (qv::ui::messageBox(QStringLiteral("交卷提示"), question, qv::ui::Icon::Question,
                           qv::ui::Buttons::OkCancel) != qv::ui::Ok)
        return;
    const bool clockWasRunning = ExamineBForm->Timer1->isActive();
    ExamineBForm->Timer1->stop();
    if (m_paperLost) {
        // Nothing the candidate does can make this paper scorable again: the exam ends without a score.
        qv::ui::Application::reportError(qv::Error(QStringLiteral("试卷的答题情况无法读取，未能评分")));
        BackToMain();
        return;
    }
    Tview::FreeButtons(ScoreButtons);
    try {
        ScoreExam();
    } catch (...) {
        // No score could be made: the exam goes on where it stood, so the candidate can hand in again.
        if (clockWasRunning)
            ExamineBForm->Timer1->start();
        throw;
    }
}

void TCtl::ScoreExam() {
    // The states are read whole before anything is shown: a paper that cannot be read is reported, never
    // scored as wrong.
    QStringList states;
    try {
        Query query(dbForm->UniConnection1);
        query.setSql(QStringLiteral("select examRorW from JtempExam order by JID"));
        query.open();
        while (!query.eof()) {
            // Numbers come as their decimal text, so the stored 2 and the text "2" read alike.
            states.append(query.fieldAsString(QStringLiteral("examRorW"), QStringLiteral("0")));
            query.next();
        }
    } catch (const std::exception &e) {
        throw qv::Error(QStringLiteral("试卷的答题情况无法读取，未能评分：") + QString::fromUtf8(e.what()));
    }

    ScoreButtons = TCnBitBtnArray(FQids.size());
    Tview::ShowScoreScreen();
    const QRect panel = scoreCountForm->Panel1->geometry();
    Tview::CreateButtonGrid(ScoreButtons, scoreCountForm, panel.left() + 350, panel.top() + 480, 3, 4, 10, 30,
                            28);
    qlonglong right = 0;
    for (qsizetype i = 0; i < states.size(); ++i) {
        const bool done = states.at(i) == QLatin1String("2");
        Tview::ColourButton(ScoreButtons, done ? ButtonStateDone : ButtonStateFlagged, static_cast<int>(i));
        if (done)
            ++right;
    }
    scoreCountForm->Label2->setText(scoreText(right));
}
