/*
 * Checks how InstallationSettings reads and writes its settings file and how it reports failures.
 * The Settings fixture writes raw bytes into a temporary folder, and readError turns any qv::Error
 * from readFrom into its message text. The cases cover faulty content, a file its reader may not
 * read, permission bits that readFrom narrows, and a write that cannot create a file in its
 * folder. Some tests must lose the right to read or write. Those tests run their reader or writer
 * through runInChild so that only the child changes identity. Under root the file (and folder)
 * first go to uid and gid 65534, and the child switches to them.
 */
#include "engine/InstallationSettings.h"
#include "platform/Error.h"
#include "tests/support/ChildProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The cases below drop one character (29) and add one (31), and both must fail while the full 30
// reads back, so the key length is checked exactly.
const QByteArray Key = "S3cret-bank-key-0123456789abcd"; // 30 characters

// Only the BankKey line varies, and it goes between UpdateNamespace and SigningText. Passing an
// empty array leaves the key out entirely, so the result is a whole CRLF file with no BankKey.
QByteArray settingsText(const QByteArray &bankKeyLine) {
    return "[installation]\r\nAppTitle=Quorvane  官网：http://example.test\r\n"
           "FlashDownloadPage=https://flash.example.test\r\nUpdateHost=http://127.0.0.1:1\r\n"
           "UpdateNamespace=http://tempuri.org/\r\n" +
           bankKeyLine + "SigningText=signing-text-0123\r\nUpdateVerifyKey=00ff\r\n";
}

struct Settings : testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(InstallationSettings::fileName()); }
    void store(const QByteArray &bytes) {
        QFile file(path());
        // ASSERT_* in a void helper returns from store alone. The failure is still recorded, but
        // the calling loop carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The text of the error that reading the settings raises, or an empty text when it raises none.
    QString readError() const {
        try {
            InstallationSettings::readFrom(path());
        } catch (const qv::Error &e) {
            return e.message();
        }
        return {};
    }
    mode_t mode() const {
        struct stat st {};
        // Masking with 07777 keeps only the permission bits, so file-type bits never enter the
        // comparisons. A failed stat yields 0, which matches no expected mode in the tables.
        return ::stat(QFile::encodeName(path()).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(Settings, AFaultyFileIsReportedNamingTheFileAndTheKeyButNoValue) {
    struct Case {
        const char *name;
        std::optional<QByteArray> content; // nothing: no file at all
        QString expected;
    };
    const Case cases[] = {
        {"no file", std::nullopt, QStringLiteral("不存在")},
        {"empty file", QByteArray(), QStringLiteral("是空的")},
        {"blank lines only", QByteArray("\r\n  \r\n"), QStringLiteral("是空的")},
        {"no bank key", settingsText({}), QStringLiteral("缺少 BankKey")},
        {"bank key in another section",
         settingsText({}).replace("[installation]", "[other]\r\nBankKey=" + Key + "\r\n[installation]"),
         QStringLiteral("缺少 BankKey")},
        {"no update key", settingsText("BankKey=" + Key + "\r\n").replace("UpdateVerifyKey=00ff\r\n", ""),
         QStringLiteral("缺少 UpdateVerifyKey")},
        {"bank key one short", settingsText("BankKey=" + Key.left(29) + "\r\n"), QStringLiteral("BankKey")},
        {"bank key one too long", settingsText("BankKey=" + Key + "x\r\n"), QStringLiteral("BankKey")},
        {"empty bank key", settingsText("BankKey=\r\n"), QStringLiteral("BankKey")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing first makes the "no file" case truly fileless, and it keeps each case from
        // reading the previous case's bytes.
        QFile::remove(path());
        if (c.content)
            store(*c.content);
        const QString error = readError();
        EXPECT_TRUE(error.contains(path())) << error.toStdString();
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        // Only the first 20 key characters are searched for, so an error quoting the 29-character
        // key or the padded 31-character key is still caught.
        EXPECT_FALSE(error.contains(QString::fromLatin1(Key.left(20)))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("signing-text"))) << error.toStdString();
    }
    // After the faulty cases, a correct file must raise nothing and give back the 30-character key
    // unchanged.
    store(settingsText("BankKey=" + Key + "\r\n"));
    EXPECT_EQ(readError(), QString());
    EXPECT_EQ(InstallationSettings::readFrom(path()).bankKey, QString::fromLatin1(Key));
}

// Root reads every file, so the reader runs as nobody there, owner of the file.
TEST_F(Settings, AFileThatCannotBeReadIsReportedAsSuch) {
    store(settingsText("BankKey=" + Key + "\r\n"));
    // Root can read a file whatever its mode. So under root the file is handed to 65534 here, and
    // the child drops to that identity before reading.
    const bool asRoot = ::geteuid() == 0;
    const QByteArray file = QFile::encodeName(path());
    if (asRoot) {
        ASSERT_EQ(::chown(file.constData(), 65534, 65534), 0);
    }
    // With owner write only, the owner has no read bit, so the open inside readFrom fails.
    ASSERT_EQ(::chmod(file.constData(), S_IWUSR), 0);
    const int outcome = qv::testing::runInChild([&] {
        // The gid is changed before the uid because the process can no longer change its group
        // once it has given up root. The return value 97 only has to differ from 0 so that a
        // failed switch fails the test.
        if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 97;
        const QString error = readError();
        return error.contains(path()) && error.contains(QStringLiteral("无法读取")) ? 0 : 1;
    });
    ::chmod(file.constData(), S_IRUSR | S_IWUSR);
    EXPECT_EQ(outcome, 0);
}

TEST_F(Settings, AFileOthersCanReadIsMadeOwnerOnlyWhenItIsOurs) {
    struct Case {
        mode_t before;
        bool ours;
        mode_t after;
    };
    // Each case is (mode before, owned by us, mode after). For example, 0644 ours becomes 0600,
    // because group and other bits go while the owner's bits stay. 0400 stays 0400, so nothing is
    // added. A 0644 file owned by 65534 is left alone.
    const Case cases[] = {{0644, true, 0600}, {0640, true, 0600}, {0604, true, 0600},
                          {0600, true, 0600}, {0400, true, 0400}, {0644, false, 0644}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.before << (c.ours ? " ours" : " another's"));
        if (!c.ours && ::geteuid() != 0)
            continue; // only root can give a file away
        QFile::remove(path());
        store(settingsText("BankKey=" + Key + "\r\n"));
        const QByteArray file = QFile::encodeName(path());
        // An owned file is given to the effective uid and gid, which changes nothing. A foreign
        // file goes to 65534, which needs root; the check above skips that case otherwise.
        ASSERT_EQ(::chown(file.constData(), c.ours ? ::geteuid() : 65534, c.ours ? ::getegid() : 65534), 0);
        ASSERT_EQ(::chmod(file.constData(), c.before), 0);
        InstallationSettings::readFrom(path());
        EXPECT_EQ(mode(), c.after);
    }
}

// The writer runs as nobody, owner of a folder that takes no new file, where the old code wrote in place.
TEST_F(Settings, AWriteThatCannotLandLeavesTheOldFileAsItWas) {
    const QByteArray before = settingsText("BankKey=" + Key + "\r\n");
    store(before);
    const bool asRoot = ::geteuid() == 0;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray file = QFile::encodeName(path());
    if (asRoot) {
        ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(file.constData(), 65534, 65534), 0);
    }
    // The file stays writable by its owner, so writing it in place would succeed. Only making a
    // new file in the folder is refused, because the folder is set to r-x for its owner alone.
    ASSERT_EQ(::chmod(file.constData(), S_IRUSR | S_IWUSR), 0);
    ASSERT_EQ(::chmod(folder.constData(), S_IRUSR | S_IXUSR), 0);
    const int outcome = qv::testing::runInChild([&] {
        if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 97;
        InstallationSettings settings = InstallationSettings::readFrom(path());
        settings.appTitle = QStringLiteral("Another title");
        try {
            settings.writeTo(path());
        } catch (const qv::Error &e) {
            // The child returns 0 only if the write raised an error naming the path. It returns 2
            // for an error that does not name it, and 1 for a write that raised nothing.
            return e.message().contains(path()) ? 0 : 2;
        }
        return 1;
    });
    // The folder gets its write bit back before the checks, so an ASSERT failure below still
    // leaves a folder the temporary directory can remove.
    ASSERT_EQ(::chmod(folder.constData(), S_IRWXU), 0);
    EXPECT_EQ(outcome, 0);
    QFile read(path());
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), before);
    // The old file must keep both its bytes and its 0600 mode; a write that replaced it would show
    // as a different content or mode.
    EXPECT_EQ(mode(), 0600u);
}

} // namespace
