#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary program folder with a real encrypted bank, the installation settings, the splash picture and
// a main movie file; the program folder of the whole test points at it.
class ProgramFixture {
public:
    struct Options {
        int chapters = 8;
        int examRooms = 2;
        QString typeRow = QStringLiteral("insert into type values(1);");
        bool bank = true;
        bool splash = true;
    };
    ProgramFixture();
    explicit ProgramFixture(const Options &options);
    ~ProgramFixture();

    QString path(const QString &relative) const;
    QString bankPath() const { return path(QStringLiteral("eQuorDB.db")); }
    void writeBank(const Options &options);

    static QString title() { return QStringLiteral("Quorvane测试  官网：http://example.test"); }
    static QString downloadPage() { return QStringLiteral("https://flash.example.test/download"); }

private:
    QTemporaryDir m_dir;
};
