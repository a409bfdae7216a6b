/*
 * Writes a complete bank from SampleContent through one BankFile: it creates the tables, then
 * inserts the subject row, the resolution class, the chapters, rooms and questions inside one
 * transaction, commits, and closes explicitly so a close failure throws instead of passing
 * silently through the destructor.
 */
#include "tools/sample/SampleBank.h"

#include "tools/sample/BankFile.h"

namespace qv::sample {

namespace {

// Several statements in one string, so it goes through exec, where sqlite3_exec runs each in turn.
const char *const Schema = R"(
create table user (km varchar(50), version varchar(20));
create table type (TID integer);
create table chap (CID integer primary key, cName varchar(100));
create table exam (EID integer primary key, examroom text);
create table QuesCont (
    QID varchar(36) primary key,
    CID integer not null,
    priority integer not null,
    swfFile varchar(100),
    ask text,
    askPic varchar(100),
    coll integer default 0,
    chapRorW varchar(1) default '0',
    examRorW varchar(1) default '0',
    errorRorW varchar(1) default '0',
    collRorW varchar(1) default '0'
);
)";

} // namespace

void writeBank(const QString &path, const QByteArray &key, int resolutionClass,
               const SampleContent &content) {
    BankFile bank(path, key);
    bank.exec(QString::fromLatin1(Schema));
    // If an insert throws, commit is skipped and the destructor closes the connection, so SQLite
    // rolls the open transaction back.
    bank.exec(QStringLiteral("begin"));
    bank.insert("insert into user(km, version) values(?, ?)", {content.km, content.version});
    // An int, so it binds as an integer; km and version bind as text.
    bank.insert("insert into type(TID) values(?)", {resolutionClass});
    for (const SampleChapter &c : content.chapters)
        bank.insert("insert into chap(CID, cName) values(?, ?)", {c.cid, c.name});
    for (const SampleRoom &r : content.rooms)
        bank.insert("insert into exam(EID, examroom) values(?, ?)", {r.eid, r.examroom});
    // Only the six content columns are bound; the five flag columns get their starting values as
    // literals.
    for (const SampleQuestion &q : content.questions)
        bank.insert(
            "insert into QuesCont(QID, CID, priority, swfFile, ask, askPic, coll, chapRorW, examRorW, "
            "errorRorW, collRorW) values(?, ?, ?, ?, ?, ?, 0, '0', '0', '0', '0')",
            {q.qid, q.cid, q.priority, q.swfFile, q.ask, q.askPic});
    bank.exec(QStringLiteral("commit"));
    bank.close();
}

} // namespace qv::sample
