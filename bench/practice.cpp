// The practice controller with scripted movies: starting a practice of a 500-question chapter (buttons, their
// state reads, the layout, the first question), and showing one question of a 10 000-question bank. Each is
// printed beside its floor measured in the same run: the same selects run directly on the connection.
#include "bench/BenchSupport.h"
#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "engine/dbModel.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ScriptedEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/Main.h"
#include "screens/loading.h"
#include "screens/viewModel.h"
#include "tests/support/TestBank.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using bench::median;
using bench::pump;
using bench::report;

// The bank script inserts exactly this many rows into QuesCont, with QIDs built from the indexes 0
// to 9999.
constexpr int Questions = 10000;
constexpr int BigChapter = 7; // holds 500 of them
// Indexes below this go to chapter BigChapter, so it holds exactly 500 rows, which the start loop
// checks against FCount.
constexpr int BigChapterSize = 500;

// Builds a unique QID from the index: five zero-padded digits, a dash, then i*7919 mod 10007; for
// i = 3 that is "Q00003-3743". The product stays within int up to i = 9999.
QString qidOf(int i) {
    return QStringLiteral("Q%1-%2").arg(i, 5, 10, QLatin1Char('0')).arg(i * 7919 % 10007);
}

// Builds one script run as a single transaction: the schema, one user and type row, 20 chapters
// and 10 000 questions, ending with commit.
QString bankSql() {
    QString sql = QStringLiteral(
        "begin;"
        "create table user(km text, version text); insert into user values('中文Excel 2003', '1.0');"
        "create table type(TID integer); insert into type values(1);"
        "create table chap(CID integer primary key, cName text);"
        "create table exam(EID integer primary key, examroom text); insert into exam values(1,'1-1');"
        "create table QuesCont(QID varchar(36) primary key, CID integer, priority integer, swfFile text,"
        " ask text, askPic text, coll integer default 0, chapRorW text default '0', examRorW text default "
        "'0',"
        " errorRorW text default '0', collRorW text default '0');");
    for (int c = 1; c <= 20; ++c)
        sql += QStringLiteral("insert into chap values(%1,'第%1章');").arg(c);
    // Chapter 7 takes 500 questions; the others share the rest. Inserted in shuffled order.
    std::vector<int> order(Questions);
    for (int i = 0; i < Questions; ++i)
        order[static_cast<size_t>(i)] = i;
    // The fixed seed gives the same shuffled insertion order in every run, so rows are not stored
    // in QID or priority order.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int i : order) {
        // Indexes 0 to 499 go to chapter 7; the rest spread over the other 19 by i mod 19,
        // stepping over 7: i = 500 gives 6, so 1 + 6 + 1 = 8, and i = 506 gives 12, so chapter 14.
        const int cid = i < BigChapterSize ? BigChapter : 1 + i % 19 + (i % 19 >= BigChapter - 1 ? 1 : 0);
        sql += QStringLiteral("insert into QuesCont(QID,CID,priority,swfFile,ask,askPic,chapRorW) values"
                              "('%1',%2,%3,'q.swf','第%3题@jw请完成操作','','%4');")
                   .arg(qidOf(i))
                   .arg(cid)
                   .arg(i + 1)
                   .arg(i % 3 == 0 ? 2 : 0);
    }
    sql += QStringLiteral("commit;");
    return sql;
}

// One select with the QID bound, stepped to its first row; the floor of one read.
void directRead(sqlite3 *db, const char *sql, const QByteArray &qid) {
    sqlite3_stmt *stmt = nullptr;
    // A statement that fails to prepare ends the run at once, so no broken read is timed as a fast
    // one.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_bind_text(stmt, 1, qid.constData(), static_cast<int>(qid.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        (void)sqlite3_column_text(stmt, 0);
    sqlite3_finalize(stmt);
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    qv::flash::ScriptedEngine::install();

    QTemporaryDir dir;
    TKelv::SetProgramFolder(dir.path());
    bench::writeScriptedInstallation(dir.path(), bankSql());
    for (const char *frame : {"lx_A.jpg", "lx2_A.jpg", "lx_B.jpg", "lx2_B.jpg"}) {
        QImage picture(1000, 700, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        picture.save(dir.filePath(QStringLiteral("data/") + QLatin1String(frame)), "JPG");
    }

    qv::ui::Screen::setSize(QSize(1280, 1024));
    CreateStartupWindows();
    loadingForm->Timer2->stop();
    // TID 1 is the only row the bank script puts in the type table.
    Ctl->FTid = 1;
    sqlite3 *db = dbForm->UniConnection1.handle();

    // Starting the practice of the 500-question chapter, then back, ten times.
    std::vector<double> startMs, startFloorMs;
    // Eleven runs each give one timed start and one floor; the medians of the two lists are
    // reported.
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer clock;
        clock.start();
        Ctl->FMode = 1;
        Ctl->StartMode(BigChapter, 0);
        pump(); // the layout and the first paint of the screen
        startMs.push_back(clock.nsecsElapsed() / 1e6);
        // A chapter that didn't load all 500 questions ends the run, so every timing covers the
        // same work.
        if (Ctl->FCount != BigChapterSize)
            std::abort();
        // The QIDs are copied before HandIn so the floor below reads the same 500 questions the
        // practice loaded.
        const QStringList qids = Ctl->FQids;
        Ctl->HandIn();
        pump();

        // The floor is one list select for the chapter, then one chapRorW read per QID: 501
        // statements straight on the connection.
        clock.restart();
        qv::data::Query list(dbForm->UniConnection1);
        TdbCtl::ListQids(list,
                         QStringLiteral("select distinct QID from QuesCont where CID=%1 order by priority")
                             .arg(BigChapter));
        for (const QString &qid : qids)
            directRead(db, "select chapRorW from quesCont where QID=?", qid.toUtf8());
        startFloorMs.push_back(clock.nsecsElapsed() / 1e6);
    }

    // Showing one question of the 10 000 (the chapter's grid stands, as in a practice).
    Ctl->FMode = 1;
    Ctl->StartMode(BigChapter, 0);
    pump();
    std::vector<double> showMs, showFloorMs;
    std::mt19937 pick(11);
    const QStringList qids = Ctl->FQids;
    for (int run = 0; run < 400; ++run) {
        // Seed 11 makes the 400 picked QIDs the same from run to run; each comes from the
        // chapter's own list.
        const QString qid = qids.at(static_cast<qsizetype>(pick() % static_cast<unsigned>(qids.size())));
        QElapsedTimer clock;
        clock.start();
        Ctl->ShowQuestion(qid);
        showMs.push_back(clock.nsecsElapsed() / 1e6);

        const QByteArray q = qid.toUtf8();
        clock.restart();
        // The floor for one show is six single-row selects: movie, chapter name, ask text,
        // picture, priority and the subject from user.
        directRead(db, "select swfFile from QuesCont where QID=?", q);
        directRead(db, "select b.[cName] from QuesCont a inner join chap b on a.[CID]=b.[CID] where QID=?",
                   q);
        directRead(db, "select ask from QuesCont where QID=?", q);
        directRead(db, "select askPic from QuesCont where QID=?", q);
        directRead(db, "select priority from quesCont where QID=?", q);
        directRead(db, "select km from user", {});
        showFloorMs.push_back(clock.nsecsElapsed() / 1e6);
        // Queued events are processed once every 50 shows, outside both timed spans.
        if (run % 50 == 0)
            pump();
    }
    Ctl->HandIn();
    pump();

    std::printf("practice controller, scripted movies, offscreen\n");
    report("practice_start", "start a 500-question chapter practice", median(startMs), median(startFloorMs),
           300);
    report("show_question", "show one question of a 10 000-question bank", median(showMs),
           median(showFloorMs), 5);

    DestroyStartupWindows();
    delete Ctl;
    Ctl = nullptr;
    return 0;
}
