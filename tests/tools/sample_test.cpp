// Runs quorvane-sample into temporary folders and reads back what it made, the bank through the data layer.

#include "engine/InstallationSettings.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

namespace {

using qv::data::Connection;
using qv::data::Query;

// exitCode stays -1 when the maker timed out, crashed or could not start, and out and err are then
// empty.
struct MakerRun {
    int exitCode = -1;
    QString out;
    QString err;
};

MakerRun runMaker(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral(QUORVANE_SAMPLE_EXE), arguments);
    MakerRun run;
    // Each run gets three minutes; on a timeout or abnormal exit the defaults are returned, and
    // the tests' exit code assertions then report it.
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// One maker run per resolution class, shared by the tests that only read.
// The maker keeps the signing key beside the program folder, never in it.
QString signingKeyOf(const QTemporaryDir &dir) {
    // The key is a sibling of the temporary folder, e.g. /tmp/abc gives
    // /tmp/abc.update-signing.key, so QTemporaryDir does not remove it and the callers must.
    return dir.path() + QStringLiteral(".update-signing.key");
}

// Owns one temporary program folder and the maker's result for it; the destructor also removes the
// signing key that lies outside the folder.
struct Installation {
    QTemporaryDir dir;
    MakerRun run;
    ~Installation() { QFile::remove(signingKeyOf(dir)); }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    // Names as stored in the bank may use backslashes, which become slashes under data/; e.g.
    // swf\A1.swf gives data/swf/A1.swf.
    QString data(const QString &bankName) const {
        return folder() + QStringLiteral("data/") +
               QString(bankName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    InstallationSettings settings() const {
        return InstallationSettings::readFrom(folder() + InstallationSettings::fileName());
    }
};

// Each installation is made lazily and kept for the whole test program, so every test asking for
// the same class shares one maker run and sees what earlier tests left in it.
const Installation &installation(int resolutionClass) {
    static std::map<int, std::unique_ptr<Installation>> made;
    auto &slot = made[resolutionClass];
    if (!slot) {
        slot = std::make_unique<Installation>();
        slot->run = runMaker({QStringLiteral("--class"), QString::number(resolutionClass), slot->dir.path()});
    }
    return *slot;
}

// Walks every row of the query and reads each field by name as a string, in the order given by
// fields.
std::vector<QStringList> select(Connection &c, const QString &sql, const QStringList &fields) {
    Query q(c);
    q.setSql(sql);
    q.open();
    std::vector<QStringList> rows;
    for (; !q.eof(); q.next()) {
        QStringList row;
        for (const QString &f : fields)
            row << q.fieldAsString(f);
        rows.push_back(row);
    }
    return rows;
}

// The bank key comes from the settings file the maker wrote into the folder.
void openBank(Connection &c, const Installation &inst) {
    c.setDatabase(inst.folder() + QStringLiteral("eQuorDB.db"));
    c.setEncryptionKey(inst.settings().bankKey);
}

// The stage size from the movie's header (FWS plain, CWS zlib).
QSize stageSize(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.size() < 17)
        return {};
    QByteArray body;
    if (bytes.startsWith("FWS")) {
        body = bytes.mid(8);
    } else if (bytes.startsWith("CWS")) {
        // CWS stores the uncompressed total length at byte 4; minus the 8-byte header, it becomes
        // the big-endian prefix that qUncompress expects.
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 4) - 8;
        QByteArray framed(4, '\0');
        qToBigEndian(length, framed.data());
        body = qUncompress(framed + bytes.mid(8));
    }
    if (body.size() < 17) // room for the largest frame rectangle
        return {};
    // Bits are read most significant first from a running position, and the fields are taken as
    // unsigned; e.g. nbits 15, xMin 0 and xMax 16000 give width 800.
    int bit = 0;
    auto read = [&](int count) {
        quint32 value = 0;
        for (int i = 0; i < count; ++i, ++bit)
            value = (value << 1) | ((static_cast<quint8>(body.at(bit / 8)) >> (7 - bit % 8)) & 1u);
        return value;
    };
    const int nbits = static_cast<int>(read(5));
    const quint32 xMin = read(nbits), xMax = read(nbits), yMin = read(nbits), yMax = read(nbits);
    return QSize(static_cast<int>(xMax - xMin) / 20, static_cast<int>(yMax - yMin) / 20);
}

// format is filled from the reader's detection before decoding; an unreadable file yields an empty
// size.
QSize pictureSize(const QString &path, QByteArray *format = nullptr) {
    QImageReader reader(path);
    if (format)
        *format = reader.format();
    return reader.read().size();
}

// Gives only the permission bits, e.g. 0600, and -1 when stat fails.
int fileMode(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// Parses the PEM private key with OpenSSL and returns its raw Ed25519 public key as lower-case
// hex, 64 characters for 32 bytes. It is empty for a missing file, any other key type or any
// failed step.
QString publicKeyOf(const QString &pemPath) {
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = file.readAll();
    std::unique_ptr<BIO, void (*)(BIO *)> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())),
                                              &BIO_free_all);
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    unsigned char raw[32];
    std::size_t size = sizeof(raw);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519 ||
        EVP_PKEY_get_raw_public_key(key.get(), raw, &size) != 1)
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(raw), static_cast<int>(size)).toHex());
}

// Only the CJK Unified Ideographs block, U+4E00 to U+9FFF, counts.
bool hasCjk(const QString &text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar ch) { return ch.unicode() >= 0x4e00 && ch.unicode() <= 0x9fff; });
}

// Reads the class 1 bank and checks the subject row, a single type row, chapters numbered from 1,
// and at least 60 questions with unique QIDs and fresh state columns.
TEST(SampleMaker, BankHoldsChaptersQuestionsAndStates) {
    const Installation &inst = installation(1);
    ASSERT_EQ(inst.run.exitCode, 0) << inst.run.err.toStdString();
    Connection c;
    openBank(c, inst);

    const auto user = select(c, QStringLiteral("select km, version from user"), {"km", "version"});
    ASSERT_EQ(user.size(), 1u);
    EXPECT_TRUE(hasCjk(user[0][0])) << user[0][0].toStdString();
    EXPECT_EQ(user[0][1], QStringLiteral("1.0"));
    const auto type = select(c, QStringLiteral("select TID from type"), {"TID"});
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(type[0][0], QStringLiteral("1"));

    const auto chapters =
        select(c, QStringLiteral("select CID, cName from chap order by CID"), {"CID", "cName"});
    ASSERT_GE(chapters.size(), 8u);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        EXPECT_EQ(chapters[i][0].toInt(), static_cast<int>(i) + 1); // the main movie numbers them 1..n
        EXPECT_TRUE(hasCjk(chapters[i][1])) << chapters[i][1].toStdString();
    }

    const auto questions =
        select(c,
               QStringLiteral("select QID, CID, priority, coll, chapRorW, examRorW, errorRorW, "
                              "collRorW from QuesCont order by CID, priority"),
               {"QID", "CID", "priority", "coll", "chapRorW", "examRorW", "errorRorW", "collRorW"});
    EXPECT_GE(questions.size(), 60u);
    std::map<int, int> perChapter;
    QSet<QString> qids;
    for (const QStringList &q : questions) {
        const int cid = q[1].toInt();
        EXPECT_TRUE(cid >= 1 && cid <= static_cast<int>(chapters.size())) << q[0].toStdString();
        // Rows come ordered by CID then priority, so each chapter's priorities must count up from
        // 1 with no gaps or repeats; a chapter with 1,2,4 fails at 4.
        EXPECT_EQ(q[2].toInt(), ++perChapter[cid]) << "priorities run 1..n in chapter " << cid;
        EXPECT_LE(q[0].size(), 36);
        qids.insert(q[0]);
        // Every column from coll on must be 0 in a freshly made bank.
        EXPECT_EQ(q.mid(3), QStringList({"0", "0", "0", "0", "0"})) << q[0].toStdString();
    }
    // Each QID is distinct exactly when the set is as large as the row list.
    EXPECT_EQ(qids.size(), static_cast<qsizetype>(questions.size()));
    EXPECT_EQ(perChapter.size(), chapters.size()) << "every chapter has questions";
    int largest = 0;
    for (const auto &[cid, count] : perChapter)
        largest = std::max(largest, count);
    EXPECT_GE(largest, 50);

    // The question display breaks lines at "@jw" only when a lower-case marker is there.
    const auto asks = select(c, QStringLiteral("select ask from QuesCont"), {"ask"});
    const auto count = [&](const QString &marker) {
        return std::count_if(asks.begin(), asks.end(),
                             [&](const QStringList &r) { return r[0].contains(marker); });
    };
    // Both marker cases must occur, so the rule that breaks lines only at the lower-case marker is
    // exercised both ways.
    EXPECT_GT(count(QStringLiteral("@jw")), 0);
    EXPECT_GT(count(QStringLiteral("@JW")), 0);

    // Double-quoted values are read as text in the system's statements.
    const auto byQuote =
        select(c, QStringLiteral("select CID from QuesCont where QID=\"%1\"").arg(questions[0][0]), {"CID"});
    // Exactly one row shows that the double-quoted QID matched as a string rather than being read
    // as a column name.
    ASSERT_EQ(byQuote.size(), 1u);
}

TEST(SampleMaker, ExamRoomsHoldTheSpecialItems) {
    const Installation &inst = installation(1);
    ASSERT_EQ(inst.run.exitCode, 0) << inst.run.err.toStdString();
    Connection c;
    openBank(c, inst);
    // Room items are chapter-priority pairs such as 3-2, and named holds every pair the questions
    // define.
    QSet<QString> named;
    for (const QStringList &r :
         select(c, QStringLiteral("select CID, priority from QuesCont"), {"CID", "priority"}))
        named.insert(r[0] + QLatin1Char('-') + r[1]);

    const auto rooms =
        select(c, QStringLiteral("select EID, examroom from exam order by EID"), {"EID", "examroom"});
    ASSERT_EQ(rooms.size(), 3u);
    bool twice = false, nothing = false;
    const QRegularExpression itemForm(QStringLiteral("^\\d+-\\d+$"));
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        EXPECT_EQ(rooms[i][0].toInt(), static_cast<int>(i) + 1);
        const QStringList items = rooms[i][1].split(QLatin1Char(','));
        EXPECT_GE(items.size(), 30);
        QSet<QString> seen;
        for (const QString &item : items) {
            EXPECT_TRUE(itemForm.match(item).hasMatch())
                << "room " << i + 1 << ": '" << item.toStdString() << "'";
            // An unknown item sets nothing, and a known item already seen in the same room sets
            // twice; repeats of unknown items never set twice.
            if (!named.contains(item))
                nothing = true;
            else if (seen.contains(item))
                twice = true;
            seen.insert(item);
        }
    }
    EXPECT_TRUE(twice) << "a room names one question twice";
    EXPECT_TRUE(nothing) << "a room has an item that names no question";
}

TEST(SampleMaker, MoviesAndPicturesAreInPlace) {
    // Class 1 and class 2 installations differ in stage size, 800x600 against 1024x768, and in
    // their type row.
    for (const int cls : {1, 2}) {
        SCOPED_TRACE(cls);
        const Installation &inst = installation(cls);
        ASSERT_EQ(inst.run.exitCode, 0) << inst.run.err.toStdString();
        const QSize movie = cls == 1 ? QSize(800, 600) : QSize(1024, 768);

        EXPECT_TRUE(stageSize(inst.data(QStringLiteral("main.swf"))).isValid());
        Connection c;
        openBank(c, inst);
        EXPECT_EQ(select(c, QStringLiteral("select TID from type"), {"TID"}).at(0).at(0),
                  QString::number(cls));
        int pictures = 0;
        for (const QStringList &q : select(c, QStringLiteral("select QID, swfFile, askPic from QuesCont"),
                                           {"QID", "swfFile", "askPic"})) {
            // Every question movie must have the class's stage size, while main.swf is only
            // checked for a readable header.
            EXPECT_EQ(stageSize(inst.data(q[1])), movie) << q[0].toStdString() << " " << q[1].toStdString();
            if (!q[2].isEmpty()) {
                ++pictures;
                EXPECT_FALSE(pictureSize(inst.data(q[2])).isEmpty()) << q[2].toStdString();
            }
        }
        EXPECT_GT(pictures, 0);
        // The question text asks what the movie asks: Q0101's movie wants the cell its stage size puts
        // the target in.
        const QString ask =
            select(c, QStringLiteral("select ask from QuesCont where QID='Q0101'"), {"ask"}).at(0).at(0);
        EXPECT_TRUE(ask.startsWith(cls == 1 ? QStringLiteral("请选中单元格 I5。@jw")
                                            : QStringLiteral("请选中单元格 E5。@jw")))
            << ask.toStdString();

        // These pictures have the same exact pixel sizes for both classes, and each must decode as
        // JPEG.
        const std::pair<const char *, QSize> frames[] = {{"lx_A.jpg", QSize(1000, 700)},
                                                         {"lx2_A.jpg", QSize(991, 609)},
                                                         {"lx_B.jpg", QSize(1250, 866)},
                                                         {"lx2_B.jpg", QSize(1241, 776)}};
        for (const auto &[name, size] : frames) {
            QByteArray format;
            EXPECT_EQ(pictureSize(inst.data(QString::fromLatin1(name)), &format), size) << name;
            EXPECT_EQ(format, QByteArray("jpeg")) << name;
        }
        QByteArray format;
        EXPECT_EQ(pictureSize(inst.data(QStringLiteral("login.png")), &format), QSize(505, 280));
        EXPECT_EQ(format, QByteArray("png"));
    }
}

TEST(SampleMaker, SecretsStayPrivate) {
    const Installation &inst = installation(1);
    ASSERT_EQ(inst.run.exitCode, 0) << inst.run.err.toStdString();
    // Both secrets are alphanumeric with fixed lengths of 30 and 17, and the bank key must appear
    // in neither output stream.
    const InstallationSettings s = inst.settings();
    const QRegularExpression alnum(QStringLiteral("^[A-Za-z0-9]+$"));
    EXPECT_EQ(s.bankKey.size(), 30);
    EXPECT_TRUE(alnum.match(s.bankKey).hasMatch());
    EXPECT_EQ(s.signingText.size(), 17);
    EXPECT_TRUE(alnum.match(s.signingText).hasMatch());
    EXPECT_EQ(s.appTitle,
              QStringLiteral("Quorvane计算机应用能力考试模拟系统  官网：http://www.quorvane.example"));
    EXPECT_EQ(s.flashDownloadPage, QStringLiteral("https://ruffle.rs/#downloads"));
    EXPECT_EQ(s.updateHost, QStringLiteral("http://127.0.0.1:18080"));
    EXPECT_EQ(s.updateNamespace, QStringLiteral("http://tempuri.org/"));
    EXPECT_FALSE(inst.run.out.contains(s.bankKey) || inst.run.err.contains(s.bankKey));

    // The settings file and the signing key are readable by the owner only, and the key must not
    // sit inside the program folder.
    EXPECT_EQ(fileMode(inst.folder() + InstallationSettings::fileName()), 0600);
    const QString pem = signingKeyOf(inst.dir);
    EXPECT_FALSE(QFile::exists(inst.folder() + QStringLiteral("update-signing.key")));
    EXPECT_EQ(fileMode(pem), 0600);
    EXPECT_EQ(s.updateVerifyKey.size(), 64);
    EXPECT_EQ(publicKeyOf(pem), s.updateVerifyKey) << "the verify key is the public half of the signing key";

    const QString bank = inst.folder() + QStringLiteral("eQuorDB.db");
    QFile file(bank);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A plain SQLite file would begin with this header, so its absence shows the bank is
    // encrypted.
    EXPECT_FALSE(file.read(16).startsWith("SQLite format 3"));
    // Opening with no key, or with a wrong key of the right length, must raise DataError.
    for (const QString &key : {QString(), QStringLiteral("x").repeated(30)}) {
        Connection c;
        c.setDatabase(bank);
        if (!key.isEmpty())
            c.setEncryptionKey(key);
        EXPECT_THROW(c.open(), qv::data::DataError) << "key '" << key.toStdString() << "'";
    }
}

TEST(SampleMaker, SecondRunNeedsForceAndKeepsTheSecrets) {
    QTemporaryDir dir;
    // The custom deleter removes the sibling signing key when the test ends, including after a
    // failed ASSERT returns early.
    const std::unique_ptr<void, std::function<void(void *)>> dropKey(
        &dir, [&](void *) { QFile::remove(signingKeyOf(dir)); });
    const QString folder = dir.path() + QLatin1Char('/');
    const QString bank = folder + QStringLiteral("eQuorDB.db");
    ASSERT_EQ(runMaker({dir.path()}).exitCode, 0);
    const InstallationSettings first =
        InstallationSettings::readFrom(folder + InstallationSettings::fileName());
    QFile before(bank);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bankBytes = before.readAll();
    before.close();

    // A second run without --force must exit 1, name the option, keep the key out of its message,
    // and leave the bank's bytes unchanged.
    const MakerRun refused = runMaker({dir.path()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--force"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(first.bankKey));
    QFile after(bank);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bankBytes) << "a refused run leaves the bank alone";
    after.close();

    // A used bank: the forced run replaces its progress but keeps the installation's secrets.
    {
        // The inner scope ends this connection before the maker runs again; marking every question
        // as collected makes the forced reset visible.
        Connection c;
        c.setDatabase(bank);
        c.setEncryptionKey(first.bankKey);
        c.executeDirect(QStringLiteral("update QuesCont set coll=1"));
    }
    const MakerRun forced = runMaker({QStringLiteral("--force"), dir.path()});
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    const InstallationSettings second =
        InstallationSettings::readFrom(folder + InstallationSettings::fileName());
    EXPECT_EQ(second.bankKey, first.bankKey);
    EXPECT_EQ(second.signingText, first.signingText);
    EXPECT_EQ(second.updateVerifyKey, first.updateVerifyKey);
    // The forced run must leave no eQuorDB.db.new beside the bank.
    EXPECT_FALSE(QFile::exists(bank + QStringLiteral(".new")));
    Connection c;
    c.setDatabase(bank);
    c.setEncryptionKey(second.bankKey);
    // A count of zero collected questions shows that the forced run rebuilt the progress data.
    EXPECT_EQ(select(c, QStringLiteral("select count(*) as n from QuesCont where coll=1"), {"n"}).at(0).at(0),
              QStringLiteral("0"));
}

TEST(SampleMaker, RefusesBadCommandLines) {
    QTemporaryDir dir;
    // Each case must exit 1 with a message: no arguments, class 3, a non-numeric class, an unknown
    // option, two folders, and --signing-key with a path.
    const QStringList cases[] = {
        {},
        {QStringLiteral("--class"), QStringLiteral("3"), dir.path()},
        {QStringLiteral("--class"), QStringLiteral("x"), dir.path()},
        {QStringLiteral("--bogus"), dir.path()},
        {dir.path(), dir.path() + QStringLiteral("/second")},
        {QStringLiteral("--signing-key"), dir.path() + QStringLiteral("/k.pem"), dir.path()},
    };
    for (const QStringList &arguments : cases) {
        const MakerRun run = runMaker(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run.err.trimmed().isEmpty()) << arguments.join(QLatin1Char(' ')).toStdString();
    }
    // None of the refused runs may create anything in the folder, hidden files included.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
