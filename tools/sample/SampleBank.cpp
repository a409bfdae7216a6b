#define SQLITE_HAS_CODEC 1
#include "tools/sample/SampleBank.h"

#include "platform/Error.h"

#include <QVariant>
#include <memory>
#include <sqlcipher/sqlite3.h>

namespace qv::sample {

namespace {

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

class Bank {
public:
    explicit Bank(const QString &path) : m_path(path) {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("open"));
    }
    ~Bank() { sqlite3_close_v2(m_db); }
    Bank(const Bank &) = delete;
    Bank &operator=(const Bank &) = delete;

    void key(const QByteArray &key) {
        check(sqlite3_key(m_db, key.constData(), static_cast<int>(key.size())), QStringLiteral("key"));
    }

    void exec(const char *sql) {
        check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), QString::fromUtf8(sql));
    }

    // Runs one statement with its values bound in order.
    void insert(const char *sql, const QVariantList &values) {
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), QString::fromUtf8(sql));
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, &sqlite3_finalize);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values.at(i);
            int rc;
            if (v.typeId() == QMetaType::Int) {
                rc = sqlite3_bind_int(stmt, i + 1, v.toInt());
            } else {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
            }
            check(rc, QString::fromUtf8(sql));
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE)
            fail(rc, QString::fromUtf8(sql));
        check(sqlite3_finalize(guard.release()), QString::fromUtf8(sql));
    }

    void close() {
        const int rc = sqlite3_close(m_db);
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("close"));
        m_db = nullptr;
    }

private:
    void check(int rc, const QString &what) {
        if (rc != SQLITE_OK)
            fail(rc, what);
    }
    [[noreturn]] void fail(int rc, const QString &what) {
        const QString engine =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw qv::Error(
            QStringLiteral("Writing the bank %1 failed (%2): %3").arg(m_path, what.trimmed(), engine));
    }

    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace

void writeBank(const QString &path, const QByteArray &key, int resolutionClass,
               const SampleContent &content) {
    Bank bank(path);
    bank.key(key);
    bank.exec(Schema);
    bank.exec("begin");
    bank.insert("insert into user(km, version) values(?, ?)", {content.km, content.version});
    bank.insert("insert into type(TID) values(?)", {resolutionClass});
    for (const SampleChapter &c : content.chapters)
        bank.insert("insert into chap(CID, cName) values(?, ?)", {c.cid, c.name});
    for (const SampleRoom &r : content.rooms)
        bank.insert("insert into exam(EID, examroom) values(?, ?)", {r.eid, r.examroom});
    for (const SampleQuestion &q : content.questions)
        bank.insert(
            "insert into QuesCont(QID, CID, priority, swfFile, ask, askPic, coll, chapRorW, examRorW, "
            "errorRorW, collRorW) values(?, ?, ?, ?, ?, ?, 0, '0', '0', '0', '0')",
            {q.qid, q.cid, q.priority, q.swfFile, q.ask, q.askPic});
    bank.exec("commit");
    bank.close();
}

} // namespace qv::sample
