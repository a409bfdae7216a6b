/*
 * Builds encrypted sample banks for tests: sampleBankSql produces the schema and rows as one SQL
 * string, and writeBank runs that string through BankFile under a key.
 */
#include "tests/support/TestBank.h"

#include "tools/sample/BankFile.h"

namespace qv::testing {

void writeBank(const QString &path, const QString &key, const QString &sql) {
    // The key is passed as UTF-8 bytes; all statements run in one exec call before close, and an
    // exception from either reaches the caller.
    qv::sample::BankFile bank(path, key.toUtf8());
    bank.exec(sql);
    bank.close();
}

QString sampleBankSql(int tid) {
    // The insert names only six columns, so every QuesCont row starts with coll 0 and the four
    // state columns at '0'.
    QString sql = QStringLiteral(
        "create table user(km text, version text);"
        "insert into user values('中文Excel 2003', '2.10');"
        "create table type(TID integer);"
        "create table chap(CID integer primary key, cName text);"
        "insert into chap values(1,'工作簿操作'),(2,'单元格'),(3,'公式与函数'),(4,'图表');"
        "create table exam(EID integer primary key, examroom text);"
        "insert into exam values(1,'1-1,3-2,3-2'),(2,'2-1,9-99');"
        "create table QuesCont(QID varchar(36) primary key, CID integer, priority integer, swfFile text,"
        " ask text, askPic text, coll integer default 0, chapRorW text default '0', examRorW text default "
        "'0',"
        " errorRorW text default '0', collRorW text default '0');"
        "insert into QuesCont(QID,CID,priority,swfFile,ask,askPic) values"
        " ('A1',1,1,'A1.swf','打开工作簿@jw保存',''),"
        " ('B1',2,1,'B1.swf','选中单元格',''),"
        " ('C5',3,1,'C5.swf','求和@JW第二行',''),"
        " ('C2',3,2,'C2.swf','平均值','C2.png'),"
        " ('C9',3,3,'C9.swf','最大值',''),"
        " ('C1',3,4,'C1.swf','最小值',''),"
        " ('C7',3,5,'C7.swf','计数','');");
    // A negative tid leaves the type table empty; e.g. tid 2 appends "insert into type
    // values(2);".
    if (tid >= 0)
        sql += QStringLiteral("insert into type values(%1);").arg(tid);
    return sql;
}

} // namespace qv::testing
