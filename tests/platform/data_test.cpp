/*
 * Tests Connection and Query against a small sample bank that writeBank creates in a temporary
 * folder with TestKey, the same key every fixture connection is given. A Connection opens lazily
 * on the first statement and stays open across queries. A Query runs either a select through open,
 * read row by row with eof, next and fieldAsString, or a whole statement script through execute.
 * Failures surface as DataError carrying the database engine's own message, and unknown field
 * names as FieldNotFoundError. The later cases cover lock waits, banks that cannot be opened, and
 * a missing file.
 */
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "tests/support/TestBank.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qv::data;
using qv::testing::TestKey;

namespace {

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("eQuorDB.db"));
        qv::testing::writeBank(path, TestKey, qv::testing::sampleBankSql());
        connection.setDatabase(path);
        connection.setEncryptionKey(TestKey);
    }

    QByteArray fileBytes() const {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dir;
    QString path;
    Connection connection;
};

TEST_F(DataTest, OpensOnFirstStatementAndStaysOpen) {
    // Setting the database and key alone opens nothing.
    EXPECT_FALSE(connection.isOpen());
    Query q(connection);
    q.setSql(QStringLiteral("select km, version from user"));
    q.open();
    EXPECT_TRUE(connection.isOpen());
    // Field names match regardless of case: the select says km, the lookup says KM.
    EXPECT_EQ(q.fieldAsString(QStringLiteral("KM")), QStringLiteral("中文Excel 2003"));
    EXPECT_EQ(q.fieldAsString(QStringLiteral("version")), QStringLiteral("2.10"));
    q.close();
    // Closing a query leaves its connection open for the next statement.
    EXPECT_TRUE(connection.isOpen());
}

TEST_F(DataTest, ValuesComeBackAsText) {
    Query q(connection);
    q.setSql(QStringLiteral("select 42 as i, 2.5 as r, -0.125 as n, null as z, 'x' as t"));
    q.open();
    EXPECT_EQ(q.fieldAsString(QStringLiteral("i")), QStringLiteral("42"));
    EXPECT_EQ(q.fieldAsString(QStringLiteral("r")), QStringLiteral("2.5"));
    EXPECT_EQ(q.fieldAsString(QStringLiteral("n")), QStringLiteral("-0.125"));
    // A null value yields the supplied default, and fieldIsNull tells it apart from a stored "0".
    EXPECT_EQ(q.fieldAsString(QStringLiteral("z"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_TRUE(q.fieldIsNull(QStringLiteral("z")));
    EXPECT_EQ(q.fieldAsString(QStringLiteral("t")), QStringLiteral("x"));
    EXPECT_THROW(q.fieldAsString(QStringLiteral("nope")), FieldNotFoundError);
}

TEST_F(DataTest, WalksRowsToTheEnd) {
    Query q(connection);
    q.setSql(QStringLiteral("select QID from QuesCont where CID=3 order by priority"));
    q.open();
    QStringList seen;
    while (!q.eof()) {
        seen << q.fieldAsString(QStringLiteral("QID"));
        q.next();
    }
    // These are the sample's rows for CID 3, in priority order.
    EXPECT_EQ(seen, (QStringList{"C5", "C2", "C9", "C1", "C7"}));
    // At the end the fields are still known and read as the default.
    EXPECT_EQ(q.fieldAsString(QStringLiteral("QID"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(DataTest, ExecuteRunsEveryStatementOnceAndOpenRefusesNonSelects) {
    Query q(connection);
    q.setSql(QStringLiteral(
        "update QuesCont set coll = coll + 1 where QID=\"A1\"; update QuesCont set coll = coll + 1 "
        "where QID=\"A1\";"));
    // Both statements of the script run, and rowsAffected reads 2 across them.
    q.execute();
    EXPECT_EQ(q.rowsAffected(), 2);
    EXPECT_THROW(q.open(), DataError); // must not run the updates a third time
    q.setSql(QStringLiteral("select coll from QuesCont where QID=\"A1\""));
    q.open();
    // coll reads 2, so each update ran once and the refused open ran neither.
    EXPECT_EQ(q.fieldAsString(QStringLiteral("coll")), QStringLiteral("2"));
}

TEST_F(DataTest, ErrorsCarryTheEngineText) {
    Query q(connection);
    q.setSql(QStringLiteral("select * from nosuchtable"));
    try {
        q.open();
        FAIL() << "no error";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table: nosuchtable"))) << e.what();
    }
    // A failed open leaves the query inactive, with no fields to read.
    EXPECT_FALSE(q.isActive());
    EXPECT_THROW(q.fieldAsString(QStringLiteral("QID")), FieldNotFoundError);
}

TEST_F(DataTest, BoundParametersAndTransactions) {
    Query q(connection);
    connection.startTransaction();
    EXPECT_TRUE(connection.inTransaction());
    q.setSql(QStringLiteral("update user set version = :v"));
    // Bound as a plain value, the quote and the text after it are never run as SQL. The rollback
    // then undoes the update, so version reads 2.10 again.
    q.bindValue(QStringLiteral("v"), QStringLiteral("3'; drop table user; --"));
    q.execute();
    connection.rollback();
    q.setSql(QStringLiteral("select version from user"));
    q.open();
    EXPECT_EQ(q.fieldAsString(QStringLiteral("version")), QStringLiteral("2.10"));

    connection.startTransaction();
    q.setSql(QStringLiteral("update user set version = :v"));
    // The name binds with or without its leading colon, and the integer 7 reads back as the text
    // "7".
    q.bindValue(QStringLiteral(":v"), 7);
    q.execute();
    connection.commit();
    q.setSql(QStringLiteral("select version from user"));
    q.open();
    EXPECT_EQ(q.fieldAsString(QStringLiteral("version")), QStringLiteral("7"));
}

TEST_F(DataTest, AnOpenResultBlocksNoLaterDropOrWrite) {
    Query reader(connection);
    reader.setSql(QStringLiteral("select QID from QuesCont"));
    reader.open();
    ASSERT_FALSE(reader.eof());
    Query writer(connection);
    // While reader holds an open result at its first row, a script that creates and drops a table
    // and updates the same table must still run.
    writer.setSql(QStringLiteral("create temporary table t(x); drop table t; update QuesCont set coll=1;"));
    EXPECT_NO_THROW(writer.execute());
    // The reader's current row is unaffected and still reads A1.
    EXPECT_EQ(reader.fieldAsString(QStringLiteral("QID")), QStringLiteral("A1"));
}

TEST_F(DataTest, TemporaryTableIsGoneAfterReopening) {
    Query q(connection);
    q.setSql(QStringLiteral("create temporary table t(x); insert into t values(1);"));
    q.execute();
    // The next open reopens the connection, and temporary tables belong to one connection, so t is
    // gone and the count is 0.
    connection.close();
    q.setSql(QStringLiteral("select count(*) as n from sqlite_temp_master where name='t'"));
    q.open();
    EXPECT_EQ(q.fieldAsString(QStringLiteral("n")), QStringLiteral("0"));
}

TEST_F(DataTest, SecondConnectionWaitsForTheFirstInsteadOfFailing) {
    Connection other;
    other.setDatabase(path);
    other.setEncryptionKey(TestKey);
    other.startTransaction();
    other.executeDirect(QStringLiteral("update user set km = 'held'")); // takes the write lock
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A commit from another thread after 300 ms releases the lock while execute is still
        // waiting on it.
        other.commit();
    });
    Query q(connection);
    q.setSql(QStringLiteral("update user set version = '9'"));
    // execute must wait out the 300 ms rather than fail at once.
    EXPECT_NO_THROW(q.execute());
    release.join();
}

// A lock held longer than another instance's short write: the engine's text soon, not a frozen window.
TEST_F(DataTest, ALockHeldLongerThanAShortWriteFailsSoonWithTheEngineText) {
    Connection other;
    other.setDatabase(path);
    other.setEncryptionKey(TestKey);
    // The exclusive transaction is held until the rollback below, longer than this connection is
    // willing to wait.
    other.executeDirect(QStringLiteral("begin exclusive;"));
    Query q(connection);
    q.setSql(QStringLiteral("select count(*) as n from chap"));
    QElapsedTimer waited;
    waited.start();
    try {
        q.open();
        FAIL() << "read a locked bank";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("database is locked"))) << e.what();
    }
    // An upper bound only: the wait used to be 10 s; it is a few times a short write now.
    EXPECT_LT(waited.elapsed(), 5000);
    other.rollback();
    // Once the lock is released, the same query succeeds, and the sample's chap table holds 4
    // rows.
    q.open();
    EXPECT_EQ(q.fieldAsString(QStringLiteral("n")), QStringLiteral("4"));
}

// A bank that cannot be opened: a clear error with the engine's text, nothing written, no file created.
TEST_F(DataTest, BadBanksFailWithoutWritingAnything) {
    // Each case prepares a bad file, names the key to open it with, and gives the text the error
    // must contain.
    struct Case {
        const char *name;
        std::function<void(const QString &)> prepare;
        QString key;
        const char *expected;
    };
    const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
    const QString truncated = dir.filePath(QStringLiteral("truncated.db"));
    const std::vector<Case> cases{
        {"wrong key", [](const QString &) {}, QStringLiteral("another-key-of-thirty-chars!!!"),
         "not a database"},
        {"not sqlite",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         },
         TestKey, "not a database"},
        {"truncated",
         [this](const QString &p) {
             QFile::copy(path, p);
             QFile f(p);
             ASSERT_TRUE(f.resize(100));
         },
         TestKey, "not a database"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the wrong-key case uses the fixture's own bank, which its prepare leaves as it is.
        QString target = path;
        if (std::string(c.name) == "not sqlite")
            target = garbage;
        if (std::string(c.name) == "truncated")
            target = truncated;
        c.prepare(target);
        QFile before(target);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        // A snapshot taken before the attempt is compared byte for byte after it.
        const QByteArray bytes = before.readAll();
        Connection bad;
        bad.setDatabase(target);
        bad.setEncryptionKey(c.key);
        Query q(bad);
        q.setSql(QStringLiteral("select count(*) from chap"));
        try {
            q.open();
            FAIL() << "opened";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.expected))) << e.what();
            EXPECT_FALSE(e.message().contains(c.key)) << "the key leaked into the error";
        }
        // A failed first statement leaves the connection closed.
        EXPECT_FALSE(bad.isOpen());
        QFile after(target);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        // No rollback journal may be created beside the file either.
        EXPECT_FALSE(QFile::exists(target + QStringLiteral("-journal")));
    }
}

TEST_F(DataTest, MissingBankIsNeverCreatedAndEveryStatementTriesAgain) {
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    Connection c;
    c.setDatabase(missing);
    c.setEncryptionKey(TestKey);
    Query q(c);
    q.setSql(QStringLiteral("select 1"));
    // Two attempts show the failure is not remembered, since each statement tries to open the file
    // again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            q.open();
            FAIL() << "opened";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("unable to open database file"))) << e.what();
        }
    }
    // Failed opens must not create an empty file at the path.
    EXPECT_FALSE(QFile::exists(missing));
    QFile::copy(path, missing);
    // Once a bank exists at that path, the same query on the same connection opens it.
    EXPECT_NO_THROW(q.open());
}

} // namespace
