/*
 * Checks that the main, question and probe movie writers produce SWF files a parser accepts. Each
 * test writes a movie into the fixture's temporary folder, reads it back through swftest::parse,
 * then checks header fields, the first tag and the action strings the movie carries. expectSound
 * holds the checks shared by every movie: version 8 or later, the requested stage size, one
 * declared frame, tag 69 first, and no "_level0" reference anywhere. Files go inside the fixture's
 * QTemporaryDir, so they are removed together with the fixture.
 */
#include "SwfWalker.h"

#include "platform/Error.h"
#include "swf/Movies.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An unreadable file yields a default-constructed Movie rather than an exception, and callers then
// check its fields as usual.
swftest::Movie load(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return swftest::parse(f.readAll());
}

class SwfMovies : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Uses EXPECT so every mismatch is reported, but ASSERT on the tag list, because front() on an
// empty list would be undefined.
void expectSound(const swftest::Movie &m, int width, int height) {
    EXPECT_TRUE(m.error.isEmpty()) << m.error.toStdString();
    EXPECT_GE(m.version, 8);
    EXPECT_EQ(m.width, width);
    EXPECT_EQ(m.height, height);
    EXPECT_EQ(m.declaredFrames, 1);
    ASSERT_FALSE(m.tags.empty());
    EXPECT_EQ(m.tags.front().code, 69); // FileAttributes first
    // Movies may run in level 1 of a shell; nothing may reach for level 0.
    EXPECT_FALSE(swftest::hasActionString(m, QStringLiteral("_level0")));
    // Also scans the raw bytes of every action block, so the check does not depend on how
    // hasActionString matches strings.
    for (const QByteArray &block : m.actionBlocks)
        EXPECT_FALSE(block.contains("_level0"));
}

} // namespace

TEST_F(SwfMovies, MainMovieSendsEveryCommandOfTheCounts) {
    // The counts 12 and 3 drive the numbered commands: jhq_zhang1_ks to jhq_zhang12_ks and
    // jhq_gdkc1_ks to jhq_gdkc3_ks.
    qv::swf::writeMainMovie(path("main.swf"), 12, 3);
    const swftest::Movie m = load(path("main.swf"));
    expectSound(m, 1000, 700);
    QStringList expected{"mnkc_ks",
                         "ctfx_ks",
                         "collection_ks",
                         "update_ks",
                         "quit",
                         "updateTrue_updateNow",
                         "updateTrue_updateNo"};
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("jhq_zhang%1_ks").arg(i);
    for (int j = 1; j <= 3; ++j)
        expected << QStringLiteral("jhq_gdkc%1_ks").arg(j);
    for (const QString &command : expected)
        EXPECT_TRUE(swftest::hasActionString(m, QStringLiteral("FSCommand:") + command))
            << command.toStdString();
    // Boundary names must be absent: one past each count, zero, and a zero-padded number.
    for (const char *absent : {"jhq_zhang13_ks", "jhq_zhang0_ks", "jhq_gdkc4_ks", "jhq_zhang01_ks"})
        EXPECT_FALSE(swftest::hasActionString(m, QStringLiteral("FSCommand:") + absent)) << absent;
    EXPECT_TRUE(swftest::hasActionString(m, QStringLiteral("updateTrue")));
    EXPECT_TRUE(swftest::hasActionString(m, QStringLiteral("addCallback")));
    EXPECT_TRUE(swftest::hasActionString(m, QStringLiteral("onLineVersion")));
}

TEST_F(SwfMovies, MainMovieWithoutChaptersOrRooms) {
    // With both counts at 0 the numbered commands disappear, while fixed commands such as mnkc_ks
    // stay.
    qv::swf::writeMainMovie(path("empty.swf"), 0, 0);
    const swftest::Movie m = load(path("empty.swf"));
    expectSound(m, 1000, 700);
    EXPECT_FALSE(swftest::hasActionString(m, QStringLiteral("FSCommand:jhq_zhang1_ks")));
    EXPECT_TRUE(swftest::hasActionString(m, QStringLiteral("FSCommand:mnkc_ks")));
}

TEST_F(SwfMovies, QuestionMoviesOfEveryKindAndSize) {
    struct Case {
        int kind, width, height, seed;
    };
    // Covers task kinds 0 to 2 at both stage sizes, each with a different seed.
    for (const Case &c : {Case{0, 800, 600, 0}, Case{0, 1024, 768, 11}, Case{1, 800, 600, 4},
                          Case{1, 1024, 768, 0}, Case{2, 800, 600, 3}, Case{2, 1024, 768, 12}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.width << "x" << c.height);
        qv::swf::QuestionMovieSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.taskKind = c.kind;
        spec.seed = c.seed;
        spec.title = QStringLiteral("插入图表 Chart");
        qv::swf::writeQuestionMovie(path("q.swf"), spec);
        const swftest::Movie m = load(path("q.swf"));
        expectSound(m, c.width, c.height);
        EXPECT_TRUE(swftest::hasActionString(m, QStringLiteral("OperationType")));
        EXPECT_TRUE(swftest::hasActionString(m, QStringLiteral("addCallback")));
        EXPECT_TRUE(swftest::hasActionString(m, QStringLiteral("FSCommand:completed")));
    }
}

// Width and height stay at the spec defaults here; only kind and seed vary.
TEST_F(SwfMovies, SeedMovesTheTarget) {
    for (int kind = 0; kind < 3; ++kind) {
        QSet<QByteArray> variants;
        for (int seed = 0; seed < 4; ++seed) {
            qv::swf::QuestionMovieSpec spec;
            spec.taskKind = kind;
            spec.seed = seed;
            qv::swf::writeQuestionMovie(path("s.swf"), spec);
            QFile f(path("s.swf"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            variants.insert(f.readAll());
        }
        // Compares whole files: of four seeds per kind at least three must give distinct bytes, so
        // at most one pair may coincide.
        EXPECT_GE(variants.size(), 3) << "kind " << kind;
    }
}

TEST_F(SwfMovies, ProbeMovieRegistersEchoAndSaysReady) {
    qv::swf::writeProbeMovie(path("probe.swf"));
    const swftest::Movie m = load(path("probe.swf"));
    expectSound(m, 200, 150);
    for (const char *text :
         {"echo", "FSCommand:echo", "FSCommand:ready", "1", "addCallback", "ExternalInterface"})
        EXPECT_TRUE(swftest::hasActionString(m, QString::fromLatin1(text))) << text;

    // The one-argument form gives 200x150; this call checks that an explicit size reaches the
    // header.
    qv::swf::writeProbeMovie(path("wide.swf"), 640, 480);
    expectSound(load(path("wide.swf")), 640, 480);
}

TEST_F(SwfMovies, UnwritablePathThrows) {
    // The parent folder is never created, so each writer must report the failure by throwing
    // qv::Error, including for a default QuestionMovieSpec.
    const QString bad = path("missing-folder/main.swf");
    EXPECT_THROW(qv::swf::writeMainMovie(bad, 1, 1), qv::Error);
    EXPECT_THROW(qv::swf::writeProbeMovie(bad), qv::Error);
    EXPECT_THROW(qv::swf::writeQuestionMovie(bad, {}), qv::Error);
}
