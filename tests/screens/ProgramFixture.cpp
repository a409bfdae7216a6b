/*
 * Builds the temporary program folder and points TKelv's program folder at it for as long as the
 * fixture lives. The constructor writes the installation settings with the test key, the title and
 * the download page, then the splash picture if asked, a placeholder main movie and, if asked, the
 * bank. writeBank builds one SQL script and hands it with TestKey to qv::testing::writeBank.
 */
#include "tests/screens/ProgramFixture.h"

#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QFile>
#include <QImage>

// Delegates with default Options: 8 chapters, 2 exam rooms, one type row, a bank and a splash.
ProgramFixture::ProgramFixture() : ProgramFixture(Options{}) {}

ProgramFixture::ProgramFixture(const Options &options) {
    TKelv::SetProgramFolder(m_dir.path());
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    InstallationSettings settings;
    settings.bankKey = qv::testing::TestKey;
    settings.appTitle = title();
    settings.flashDownloadPage = downloadPage();
    settings.writeTo(path(InstallationSettings::fileName()));
    // The splash is 505 x 280 and written as data/login.png.
    if (options.splash) {
        QImage splash(505, 280, QImage::Format_RGB32);
        splash.fill(Qt::darkBlue);
        splash.save(path(QStringLiteral("data/login.png")), "PNG");
    }
    QFile movie(path(QStringLiteral("data/main.swf")));
    // If the file cannot be opened, the main movie is skipped without any error.
    if (movie.open(QIODevice::WriteOnly))
        movie.write("FWS\x08");
    if (options.bank)
        writeBank(options);
}

ProgramFixture::~ProgramFixture() {
    TKelv::SetProgramFolder({});
}

QString ProgramFixture::path(const QString &relative) const {
    return m_dir.filePath(relative);
}

void ProgramFixture::writeBank(const Options &options) {
    // Any old bank file is removed first, so a second call rebuilds it from nothing.
    QFile::remove(bankPath());
    QString sql = QStringLiteral(
        "create table user(km text, version text); insert into user values('中文Excel 2003', '1.0');"
        "create table type(TID integer);"
        "create table chap(CID integer, cName text);"
        "create table exam(EID integer, examroom text);"
        "create table QuesCont(QID varchar(36), CID integer, priority integer, swfFile text, ask text,"
        " askPic text, coll integer default 0, chapRorW text default '0', examRorW text default '0',"
        " errorRorW text default '0', collRorW text default '0');");
    // typeRow is added as it stands, so an empty string leaves the type table with no rows.
    sql += options.typeRow;
    for (int c = 1; c <= options.chapters; ++c) {
        sql += QStringLiteral("insert into chap values(%1, '第%1章');").arg(c);
        for (int p = 1; p <= 2; ++p) {
            // For example, c = 3 and p = 2 give QID 'Q32', CID 3, priority 2 and the file Q32.swf.
            sql += QStringLiteral("insert into QuesCont(QID, CID, priority, swfFile, ask, askPic) values("
                                  "'Q%1%2', %1, %2, 'Q%1%2.swf', '题目@jw%1-%2', '');")
                       .arg(c)
                       .arg(p);
            QFile movie(path(QStringLiteral("data/Q%1%2.swf").arg(c).arg(p)));
            if (movie.open(QIODevice::WriteOnly))
                movie.write("FWS\x08");
        }
    }
    for (int e = 1; e <= options.examRooms; ++e)
        sql += QStringLiteral("insert into exam values(%1, '1-1,2-2');").arg(e);
    qv::testing::writeBank(bankPath(), qv::testing::TestKey, sql);
}
