// The exam controller with scripted movies on a 100 000-question bank: making a random paper, printed beside
// the bare random select of 40 rows run directly on the connection in the same run, and entering an exam of
// 40 questions (the layout, the picker's buttons, the first question in exam mode), beside showing that
// first question alone.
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
#include <cstdlib>
#include <vector>

namespace {

using bench::median;
using bench::pump;
using bench::report;

// The bank's row count, also printed in the heading.
constexpr int Questions = 100000;

// Builds the statements as one begin…commit. Row i gets chapter 1 + i % 100 and priority 1 + i /
// 100; for example, i = 250 gives chapter 51 and priority 3. Its QID begins with i as eight hex
// digits, so QIDs stay distinct. Every row points at q.swf, the question movie
// writeScriptedInstallation writes.
QString bankSql() {
    QString sql = QStringLiteral(
        "begin;"
        "create table user(km text, version text); insert into user values('中文Excel 2003', '1.0');"
        "create table type(TID integer); insert into type values(1);"
        "create table chap(CID integer primary key, cName text);"
        "create table exam(EID integer primary key, examroom text); insert into exam values(1,'1-1');"
        "create table QuesCont(QID varchar(36) primary key, CID integer, priority integer, swfFile text,"
        " ask text, askPic text, coll integer default 0, chapRorW text default '0', examRorW text default "
        "'0', errorRorW text default '0', collRorW text default '0');");
    for (int c = 1; c <= 100; ++c)
        sql += QStringLiteral("insert into chap values(%1,'第%1章');").arg(c);
    for (int i = 0; i < Questions; ++i)
        sql += QStringLiteral("insert into QuesCont(QID,CID,priority,swfFile,ask,askPic) values"
                              "('{%1-7C1B-4D6E-9A1F-%2}',%3,%4,'q.swf','第%4题@jw请按要求完成操作','');")
                   .arg(i, 8, 16, QLatin1Char('0'))
                   .arg(static_cast<qulonglong>(i) * 2654435761ull % 4294967291ull, 12, 16, QLatin1Char('0'))
                   .arg(1 + i % 100)
                   .arg(1 + i / 100);
    sql += QStringLiteral("commit;");
    return sql;
}

// The floor for RandomExam: the database alone ordering every row by RANDOM() and keeping 40.
// Column 1 is read so that each row's text is produced. The bench aborts unless exactly 40 rows
// come back.
void bareRandomSelect(sqlite3 *db) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select CID,QID from quesCont order by RANDOM() limit 40", -1, &stmt,
                           nullptr) != SQLITE_OK)
        std::abort();
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        (void)sqlite3_column_text(stmt, 1);
        ++rows;
    }
    sqlite3_finalize(stmt);
    if (rows != 40)
        std::abort();
}

} // namespace

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    qv::flash::ScriptedEngine::install();

    QTemporaryDir dir;
    // The temporary folder becomes the program folder, and the installation is written there,
    // before any window is made.
    TKelv::SetProgramFolder(dir.path());
    bench::writeScriptedInstallation(dir.path(), bankSql());

    qv::ui::Screen::setSize(QSize(1280, 1024));
    CreateStartupWindows();
    loadingForm->Timer2->stop();
    Ctl->FTid = 1;
    // The chapter screen's player gets an OperationType function that answers with an empty text.
    qv::flash::ScriptedEngine::of(ChapterForm->ShockwaveFlash1)
        ->offerFunction(QStringLiteral("OperationType"), [](const QString &) { return QString(); });
    // The handle of the same connection, so the bare select runs on the same open database as
    // RandomExam.
    sqlite3 *db = dbForm->UniConnection1.handle();

    std::vector<double> paperMs, bareMs;
    // Eleven runs give a median at sorted index 5. Paper and bare select alternate within one run,
    // so both see the same warm state.
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer clock;
        clock.start();
        const QStringList paper = Ctl->RandomExam();
        paperMs.push_back(clock.nsecsElapsed() / 1e6);
        if (paper.size() != 40)
            std::abort();
        clock.restart();
        bareRandomSelect(db);
        bareMs.push_back(clock.nsecsElapsed() / 1e6);
    }

    std::vector<double> enterMs, showMs;
    // Each run first starts a fresh paper, untimed, and aborts unless it holds 40 questions, so
    // only entering the exam is timed.
    for (int run = 0; run < 11; ++run) {
        Ctl->FMode = 5;
        Ctl->StartMode(0, 0);
        pump();
        if (Ctl->FCount != 40)
            std::abort();
        QElapsedTimer clock;
        clock.start();
        // The timed span includes pump(), so the first layout and paint count.
        Ctl->EnterExam(2);
        pump(); // the layout and the first paint of the exam screens
        enterMs.push_back(clock.nsecsElapsed() / 1e6);
        // The floor: the first question alone, shown again on the standing exam screen.
        clock.restart();
        Ctl->ShowQuestion(Ctl->FQids.at(0));
        pump();
        showMs.push_back(clock.nsecsElapsed() / 1e6);
        // Returning to the main screen makes each run start from the same state.
        Ctl->BackToMain();
        pump();
    }

    std::printf("exam controller, scripted movies, offscreen, %d questions\n", Questions);
    // Each line prints the median beside its floor and a target in ms: 100 for the paper, 200 for
    // entering.
    report("random_paper", "make a random paper of 40", median(paperMs), median(bareMs), 100);
    report("enter_exam", "enter an exam of 40 questions", median(enterMs), median(showMs), 200);

    DestroyStartupWindows();
    delete Ctl;
    Ctl = nullptr;
    return 0;
}
