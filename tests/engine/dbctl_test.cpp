/*
 * Tests the static bank helpers of TdbCtl and the installation settings against a fresh encrypted
 * bank in a temporary program folder. SetUp writes settings holding the test key and builds the
 * sample bank. makeBank replaces the bank file and recreates the global dbForm, whose FormCreate
 * points the connection at the bank without opening it. The tests cover how reads turn no row or
 * NULL into "0", how failing selects raise the engine's own text, and how OpenQuery swallows
 * errors that RunStatement lets through.
 */
#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "engine/dbModel.h"
#include "platform/data/DataError.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv::data;

namespace {

class DbCtlTest : public ::testing::Test {
protected:
    // The program folder is set first, because FormCreate derives the bank path from it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        TKelv::SetProgramFolder(dir.path());
        InstallationSettings settings;
        settings.bankKey = qv::testing::TestKey;
        settings.appTitle = QStringLiteral("Test  官网：http://example.test");
        settings.writeTo(dir.filePath(InstallationSettings::fileName()));
        makeBank(qv::testing::sampleBankSql());
    }
    // dbForm is global, so it is deleted and nulled here and the folder is cleared; the next test
    // then starts from nothing.
    void TearDown() override {
        delete dbForm;
        dbForm = nullptr;
        TKelv::SetProgramFolder({});
    }
    // The old form is deleted before the file is removed, so no connection still refers to the old
    // bank. A new form is then created for the new file.
    void makeBank(const QString &sql) {
        delete dbForm;
        dbForm = nullptr;
        QFile::remove(bankPath());
        qv::testing::writeBank(bankPath(), qv::testing::TestKey, sql);
        dbForm = new TdbForm;
        dbForm->FormCreate();
    }
    QString bankPath() const { return dir.filePath(QStringLiteral("eQuorDB.db")); }
    QString readTid() {
        Query q(dbForm->UniConnection1);
        return TdbCtl::ReadFirstField(q, QStringLiteral("select TID from type"), QStringLiteral("TID"));
    }

    QTemporaryDir dir;
};

TEST_F(DbCtlTest, FormCreateSetsTheBankPathAndOpensNothing) {
    EXPECT_EQ(dbForm->UniConnection1.database(), TKelv::ProgramFolder() + QStringLiteral("eQuorDB.db"));
    EXPECT_FALSE(dbForm->UniConnection1.isOpen());
}

// Worked: no row gives "0", NULL gives "0", 2 gives "2", 2.5 gives "2.5" and the text '1' gives
// "1". Each case's rows are appended to sampleBankSql(-1).
TEST_F(DbCtlTest, ReadFirstFieldGivesZeroForNoRowAndNull) {
    const struct {
        const char *typeRows;
        const char *expected;
    } cases[] = {{"", "0"},
                 {"insert into type values(null);", "0"},
                 {"insert into type values(2);", "2"},
                 {"insert into type values(2.5);", "2.5"},
                 {"insert into type values('1');", "1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeRows);
        makeBank(qv::testing::sampleBankSql(-1) + QString::fromLatin1(c.typeRows));
        EXPECT_EQ(readTid(), QString::fromLatin1(c.expected));
    }
}

// A missing table and a field the select does not return both raise FieldNotFoundError rather than
// reading as "0".
TEST_F(DbCtlTest, ReadFirstFieldOfAFailingSelectRaisesInsteadOfZero) {
    Query q(dbForm->UniConnection1);
    EXPECT_THROW(TdbCtl::ReadFirstField(q, QStringLiteral("select TID from notype"), QStringLiteral("TID")),
                 FieldNotFoundError);
    // A field the select does not name is the same error.
    EXPECT_THROW(TdbCtl::ReadFirstField(q, QStringLiteral("select TID from type"), QStringLiteral("XID")),
                 FieldNotFoundError);
}

TEST_F(DbCtlTest, ListQidsKeepsResultOrder) {
    Query q(dbForm->UniConnection1);
    // Results come in priority order (C5, C2, C9, C1, C7), not in QID order.
    EXPECT_EQ(TdbCtl::ListQids(q, QStringLiteral("select QID from QuesCont where CID=3 order by priority")),
              (QStringList{"C5", "C2", "C9", "C1", "C7"}));
    EXPECT_TRUE(TdbCtl::ListQids(q, QStringLiteral("select QID from QuesCont where CID=99")).isEmpty());
    // Double-quoted values that name no column are string literals.
    EXPECT_EQ(TdbCtl::ListQids(q, QStringLiteral("select QID from QuesCont where QID=\"C9\"")),
              QStringList{"C9"});
}

// A failed select is never an empty list: the engine's own text reaches the caller.
TEST_F(DbCtlTest, ListQidsOfAFailingSelectRaisesTheEngineText) {
    Query q(dbForm->UniConnection1);
    try {
        TdbCtl::ListQids(q, QStringLiteral("select QID from NoTable"));
        FAIL() << "gave a list";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table: NoTable"))) << e.what();
    }
}

// Another program holding the bank, or a bank with damaged pages.
TEST_F(DbCtlTest, ListQidsOfALockedOrDamagedBankRaisesTheEngineText) {
    // Once the lock is released, this select returns an empty list with no error.
    const QString select = QStringLiteral("select distinct QID from QuesCont where coll=1 order by CID");
    {
        SCOPED_TRACE("locked");
        Connection holder;
        holder.setDatabase(bankPath());
        holder.setEncryptionKey(qv::testing::TestKey);
        holder.executeDirect(QStringLiteral("begin exclusive;"));
        // A 100 ms busy timeout makes the locked read fail fast instead of waiting.
        dbForm->UniConnection1.setBusyTimeoutMs(100);
        Query q(dbForm->UniConnection1);
        try {
            TdbCtl::ListQids(q, select);
            ADD_FAILURE() << "gave a list";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("database is locked"))) << e.what();
        }
        holder.rollback();
        EXPECT_TRUE(TdbCtl::ListQids(q, select).isEmpty()); // released: a real empty list again
    }
    {
        SCOPED_TRACE("damaged");
        // The connection is closed before the file is overwritten, so the next query reads the
        // damaged pages.
        dbForm->UniConnection1.close();
        QFile file(bankPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The first page (the schema) stays readable; every page after it is garbage.
        for (qint64 offset = 4096; offset < file.size(); offset += 4096) {
            file.seek(offset);
            file.write(QByteArray(4096, 'Z'));
        }
        file.close();
        Query q(dbForm->UniConnection1);
        try {
            TdbCtl::ListQids(q, select);
            ADD_FAILURE() << "gave a list";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("database disk image is malformed"))) << e.what();
            // The error message must not reveal the bank key.
            EXPECT_FALSE(e.message().contains(qv::testing::TestKey));
        }
    }
}

// RunStatement throws DataError for a bad statement. OpenQuery with the same statement returns
// normally and writes exactly one log line, which carries the engine text and not the key. A
// successful OpenQuery then writes nothing to the log.
TEST_F(DbCtlTest, RunStatementLetsErrorsThroughAndOpenQuerySwallowsThemWithOneLogLine) {
    qv::testing::LogCapture log("quorvane.bank");
    Query q(dbForm->UniConnection1);
    EXPECT_THROW(TdbCtl::RunStatement(q, QStringLiteral("update nosuch set x=1")), DataError);
    EXPECT_NO_THROW(TdbCtl::OpenQuery(q, QStringLiteral("update nosuch set x=1")));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("no such table: nosuch")))
        << log.lines().first().toStdString();
    EXPECT_FALSE(log.lines().first().contains(qv::testing::TestKey));
    log.clear();
    TdbCtl::OpenQuery(q, QStringLiteral("update QuesCont set coll=1 where QID=\"B1\""));
    EXPECT_EQ(TdbCtl::ReadFirstField(q, QStringLiteral("select coll from QuesCont where QID=\"B1\""),
                                     QStringLiteral("coll")),
              QStringLiteral("1"));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
}

// Against a locked bank, OpenQuery returns normally. After release, B1's coll still reads 0, so
// the update was not applied.
TEST_F(DbCtlTest, OpenQueryUpdateOnALockedBankChangesNothingAndReportsNothing) {
    dbForm->UniConnection1.setBusyTimeoutMs(50);
    Connection holder;
    holder.setDatabase(bankPath());
    holder.setEncryptionKey(qv::testing::TestKey);
    holder.executeDirect(QStringLiteral("begin exclusive;"));
    Query q(dbForm->UniConnection1);
    EXPECT_NO_THROW(TdbCtl::OpenQuery(q, QStringLiteral("update QuesCont set coll=1 where QID=\"B1\"")));
    holder.rollback();
    EXPECT_EQ(TdbCtl::ReadFirstField(q, QStringLiteral("select coll from QuesCont where QID=\"B1\""),
                                     QStringLiteral("coll")),
              QStringLiteral("0"));
}

// GetKm and GetVersion read the bank's user row. With that insert removed from the bank script,
// both read "0".
TEST_F(DbCtlTest, GetKmAndGetVersion) {
    EXPECT_EQ(TdbCtl::GetKm(), QStringLiteral("中文Excel 2003"));
    EXPECT_EQ(TdbCtl::GetVersion(), QStringLiteral("2.10"));
    makeBank(qv::testing::sampleBankSql().replace(
        QStringLiteral("insert into user values('中文Excel 2003', '2.10');"), QString()));
    EXPECT_EQ(TdbCtl::GetKm(), QStringLiteral("0"));
    EXPECT_EQ(TdbCtl::GetVersion(), QStringLiteral("0"));
}

// Dropping and recreating JtempExam on each pass leaves only the second pass's row, "C1". Its
// ansDo reads "0", and once the connection is closed and a new query runs, sqlite_temp_master no
// longer lists the table.
TEST_F(DbCtlTest, ExamTableStatementsMakeAnEmptyPaperEachTime) {
    Query q(dbForm->UniConnection1);
    for (int paper = 0; paper < 2; ++paper) {
        TdbCtl::RunStatement(q, JtempExamDropSql);
        TdbCtl::RunStatement(q, JtempExamCreateSql);
        TdbCtl::RunStatement(q,
                             QStringLiteral("insert into JtempExam(CID, QID) values(3, \"C%1\")").arg(paper));
    }
    EXPECT_EQ(TdbCtl::ListQids(q, QStringLiteral("select QID from JtempExam order by JID")),
              QStringList{"C1"});
    EXPECT_EQ(TdbCtl::ReadFirstField(q, QStringLiteral("select JID, examRorW, mark, ansDo from JtempExam"),
                                     QStringLiteral("ansDo")),
              QStringLiteral("0"));
    dbForm->UniConnection1.close();
    EXPECT_EQ(TdbCtl::ReadFirstField(
                  q, QStringLiteral("select count(*) as n from sqlite_temp_master where name='JtempExam'"),
                  QStringLiteral("n")),
              QStringLiteral("0"));
}

// With no bank file, every statement fails with DataError, twice in a row. readTid raises
// FieldNotFoundError, and no bank file is created along the way.
TEST_F(DbCtlTest, MissingBankIsNotCreated) {
    delete dbForm;
    dbForm = nullptr;
    QFile::remove(bankPath());
    dbForm = new TdbForm;
    dbForm->FormCreate();
    Query q(dbForm->UniConnection1);
    EXPECT_THROW(TdbCtl::RunStatement(q, JtempExamDropSql), DataError);
    EXPECT_THROW(TdbCtl::RunStatement(q, JtempExamDropSql), DataError);
    EXPECT_THROW(readTid(), FieldNotFoundError);
    EXPECT_FALSE(QFile::exists(bankPath()));
}

// The settings file may be read and written only by its owner, and its values read back unchanged.
// Reading a missing file raises an error whose message names that file.
TEST_F(DbCtlTest, InstallationSettingsArePrivateAndRoundTrip) {
    const QString file = dir.filePath(InstallationSettings::fileName());
    EXPECT_EQ(QFile::permissions(file) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                   QFileDevice::WriteOther | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadUser | QFileDevice::WriteUser);
    const InstallationSettings read = InstallationSettings::readFrom(file);
    EXPECT_EQ(read.bankKey, qv::testing::TestKey);
    EXPECT_EQ(read.appTitle, QStringLiteral("Test  官网：http://example.test"));
    try {
        InstallationSettings::readFrom(dir.filePath(QStringLiteral("none.ini")));
        FAIL() << "read a missing file";
    } catch (const qv::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("none.ini")));
    }
}

} // namespace
