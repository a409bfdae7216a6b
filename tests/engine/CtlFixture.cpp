/*
 * Builds the program state that CtlTest's tests run against. SetUp writes an encrypted bank from
 * the SQL in bankSql, puts a movie file for every question and four frame pictures in the data
 * folder, then opens the startup windows and gives the control a type and a movie hook. TearDown
 * undoes this in reverse, and the windows go before Ctl is deleted. The helpers all go through the
 * program's own connection, dbForm->UniConnection1, so what a test writes or reads is what the
 * control sees. start sets the mode before StartMode and then pumps events.
 */
#include "tests/engine/CtlFixture.h"

#include "engine/Kelv.h"
#include "platform/os/Taskbar.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/Main.h"
#include "screens/loading.h"
#include "tests/support/TestBank.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

namespace {

// Chapter 1's rows are inserted A3, A1, A2, so any ordering must come from priority and not from
// insertion. B2's priority is the text 'x' and B3's is NULL. Room 1 of exam holds the text
// '1-2,2-17,1-1'.
QString bankSql() {
    QString sql = QStringLiteral(
        "create table user(km text, version text); insert into user values('中文Excel 2003', '1.0');"
        "create table type(TID integer); insert into type values(1);"
        "create table chap(CID integer, cName text);"
        "insert into chap values(1, '第一章'),(2, '第二章'),(3, '第三章'),(4, '第四章');"
        "create table exam(EID integer, examroom text); insert into exam values(1, '1-2,2-17,1-1');"
        "create table QuesCont(QID varchar(36), CID integer, priority integer, swfFile text, ask text,"
        " askPic text, coll integer default 0, chapRorW text default '0', examRorW text default '0',"
        " errorRorW text default '0', collRorW text default '0');"
        "insert into QuesCont(QID,CID,priority,swfFile,ask,askPic) values"
        " ('A3',1,3,'A3.swf','三','' ),('A1',1,1,'A1.swf','一',''),('A2',1,2,'A2.swf','二',''),"
        " ('B1',2,17,'B1.swf','乙',NULL),('B2',2,'x','B2.swf','丙',''),('B3',2,NULL,'B3.swf','丁','');"
        "update QuesCont set examRorW='1' where QID in ('B1','A2');"
        "update QuesCont set coll=1 where QID='A3';");
    // Chapter 3 is inserted from the last priority to the first.
    for (int p = 12; p >= 1; --p)
        sql += QStringLiteral("insert into QuesCont(QID,CID,priority,swfFile,ask,askPic) values"
                              "('C%1',3,%2,'C%1.swf','题%2','');")
                   .arg(p, 2, 10, QLatin1Char('0'))
                   .arg(p);
    // A chapter 3 question whose QID is "CID", the same as a column name, at priority 13. C01
    // joins A3 in the collection.
    sql += QStringLiteral("insert into QuesCont(QID,CID,priority,swfFile,ask,askPic) values"
                          "('CID',3,13,'cid.swf','列名','');"
                          "update QuesCont set coll=1 where QID='C01';");
    return sql;
}

} // namespace

// The bank and the data files are in place before CreateStartupWindows runs.
void CtlTest::SetUp() {
    qv::testing::writeBank(fixture.bankPath(), qv::testing::TestKey, bankSql());
    // Every question's movie file exists, so the control holds a movie that answers requests.
    QStringList movies{"A1.swf", "A2.swf", "A3.swf", "B1.swf", "B2.swf", "B3.swf", "cid.swf"};
    // C01..C12 are padded exactly as in bankSql (for example p=7 gives "C07.swf"), so every
    // swfFile of the bank has a file.
    for (int p = 1; p <= 12; ++p)
        movies.append(QStringLiteral("C%1.swf").arg(p, 2, 10, QLatin1Char('0')));
    for (const QString &movie : movies) {
        QFile file(fixture.path(QStringLiteral("data/") + movie));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Every movie file gets the same four bytes.
        file.write("FWS\x08");
    }
    // Four 64x48 grey JPEG frames in the data folder.
    for (const char *frame : {"lx_A.jpg", "lx2_A.jpg", "lx_B.jpg", "lx2_B.jpg"}) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        ASSERT_TRUE(picture.save(fixture.path(QStringLiteral("data/") + QLatin1String(frame)), "JPG"));
    }
    // Clears the boxes and taskbar state left by an earlier test before the windows are created.
    qv::ui::testing::reset();
    qv::os::Taskbar::reset();
    qv::ui::Application::instance()->setTitle(ProgramFixture::title());
    setScreen(QSize(1280, 1024));
    CreateStartupWindows();
    // Stops the loading window's timer, so the test and not the timer decides what happens next.
    loadingForm->Timer2->stop();
    ASSERT_NE(Ctl, nullptr);
    // 1 is the only TID in the bank's type table.
    Ctl->FTid = 1;
    PlayPressed = false;
    // The question movie answers OperationType with an empty string, whatever it is passed.
    questionMovie()->offerFunction(QStringLiteral("OperationType"),
                                   [](const QString &) { return QString(); });
}

// QuestionButtons is cleared because its buttons went with the destroyed windows. The screen size
// goes back to an empty QSize.
void CtlTest::TearDown() {
    DestroyStartupWindows();
    delete Ctl;
    Ctl = nullptr;
    QuestionButtons.clear();
    qv::ui::Screen::setSize({});
    qv::ui::testing::reset();
}

// FMode has to be set before StartMode, which reads it. The pump lets the windows that StartMode
// shows settle.
void CtlTest::start(int mode, int chapterId, int examNo) {
    Ctl->FMode = mode;
    Ctl->StartMode(chapterId, examNo);
    pump();
}

void CtlTest::setScreen(const QSize &size) {
    qv::ui::Screen::setSize(size);
}

void CtlTest::exec(const QString &sql) {
    qv::data::Query q(dbForm->UniConnection1);
    TdbCtl::RunStatement(q, sql);
}

QString CtlTest::field(const QString &qid, const QString &column, const QString &table) {
    qv::data::Query q(dbForm->UniConnection1);
    q.setSql(QStringLiteral("select ") + column + QStringLiteral(" from ") + table +
             QStringLiteral(" where QID=:qid"));
    q.bindValue(QStringLiteral("qid"), qid);
    q.open();
    return q.fieldAsString(column, QStringLiteral("<none>"));
}

// Removes any earlier profile.ini first, so an empty value leaves no file at all. Otherwise it
// writes an [operate] section with CRLF line ends: examViewKind=0 and errorOpeKind set to the
// value.
void CtlTest::writeErrorOpeKind(const QString &value) {
    const QString path = fixture.path(QStringLiteral("profile.ini"));
    QFile::remove(path);
    if (value.isEmpty())
        return;
    QFile ini(path);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[operate]\r\nexamViewKind=0\r\nerrorOpeKind=%1\r\n").arg(value).toUtf8());
}

// The scripted engine behind the chapter window's ShockwaveFlash1.
qv::flash::ScriptedEngine *CtlTest::questionMovie() const {
    return qv::flash::ScriptedEngine::of(ChapterForm->ShockwaveFlash1);
}

// Normal maps to the button face, Done to the active caption colour and SetChanged to green. Any
// other state, ButtonStateFlagged among them, maps to red.
QColor CtlTest::stateColour(int state) {
    switch (state) {
    case ButtonStateNormal:
        return TCnBitBtn::buttonFace();
    case ButtonStateDone:
        return TCnBitBtn::activeCaption();
    case ButtonStateSetChanged:
        return QColor(0x00, 0x80, 0x00);
    default:
        return QColor(0xFF, 0x00, 0x00);
    }
}

// Three rounds of processEvents, so events posted while the earlier ones are handled are handled
// too.
void CtlTest::pump() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
