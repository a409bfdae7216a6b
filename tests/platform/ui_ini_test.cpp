#include "platform/Error.h"
#include "platform/os/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using qv::os::IniFile;

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void store(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct Ini : testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("profile.ini")); }
};

TEST_F(Ini, MissingFileSectionOrKeyReadsTheDefault) {
    IniFile ini(path());
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "0");
    EXPECT_FALSE(QFile::exists(path()));

    store(path(), "[other]\nexamViewKind=1\n[operate]\nerrorOpeKind=1\n");
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "0");
    EXPECT_EQ(ini.readString("missing", "errorOpeKind", "0"), "0");
}

TEST_F(Ini, FirstWriteCreatesTheFileWithThatKeyOnly) {
    IniFile ini(path());
    ini.writeString("operate", "examViewKind", "1");
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "1");
    EXPECT_EQ(ini.readString("operate", "errorOpeKind", "0"), "0");
    const QByteArray text = contents(path());
    EXPECT_TRUE(text.contains("[operate]"));
    EXPECT_EQ(text.count('='), 1);
}

TEST_F(Ini, WriteChangesOnlyItsKeyAndKeepsEverythingElse) {
    store(path(),
          "; settings\r\n[operate]\r\nexamViewKind=0\r\nerrorOpeKind=1\r\n\r\n[window]\r\nleft=10\r\n");
    IniFile ini(path());
    ini.writeString("operate", "examViewKind", "1");
    const QByteArray text = contents(path());
    EXPECT_TRUE(text.contains("; settings"));
    EXPECT_TRUE(text.contains("[window]"));
    EXPECT_EQ(ini.readString("window", "left", ""), "10");
    EXPECT_EQ(ini.readString("operate", "errorOpeKind", "0"), "1");
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "1");
    EXPECT_EQ(text.count("examViewKind"), 1);

    ini.writeString("window", "top", "5");
    EXPECT_EQ(ini.readString("window", "top", ""), "5");
    EXPECT_EQ(ini.readString("window", "left", ""), "10");
}

TEST_F(Ini, SectionAndKeyNamesIgnoreCase) {
    store(path(), "[OPERATE]\nExamViewKind=1\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("operate", "examviewkind", "0"), "1");
    ini.writeString("Operate", "EXAMVIEWKIND", "0");
    EXPECT_EQ(ini.readString("OPERATE", "ExamViewKind", "1"), "0");
    EXPECT_EQ(contents(path()).toLower().count("examviewkind"), 1);
}

TEST_F(Ini, NothingIsCached) {
    IniFile ini(path());
    ini.writeString("operate", "errorOpeKind", "1");
    store(path(), "[operate]\nerrorOpeKind=0\n");
    EXPECT_EQ(ini.readString("operate", "errorOpeKind", "1"), "0");
}

TEST(IniWrite, AWriteThatCannotHappenRaises) {
    // Not even root can create a file there.
    IniFile ini(QStringLiteral("/proc/self/profile.ini"));
    EXPECT_THROW(ini.writeString("operate", "examViewKind", "1"), qv::Error);
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "0");
}

} // namespace
