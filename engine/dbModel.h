#pragma once

#include "platform/data/Connection.h"
#include "platform/data/Query.h"

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

// Bank errors that the program swallows are written here, so a fault can be found.
Q_DECLARE_LOGGING_CATEGORY(lcBank)

// The two statements that make the exam paper's temporary table, taken literally.
inline const QString JtempExamDropSql = QStringLiteral(" drop table if exists JtempExam;");
inline const QString JtempExamCreateSql =
    QStringLiteral(" create temporary table JtempExam( [JID] INTEGER PRIMARY KEY AUTOINCREMENT , [CID] "
                   "INTEGER, [QID] VARCHAR(36), "
                   "[examRorW] INT DEFAULT 0, [mark] INTEGER DEFAULT 0, [ansDo] INTEGER DEFAULT 0)");

// Carries the bank connection; never shown.
class TdbForm : public QObject {
    Q_OBJECT
public:
    explicit TdbForm(QObject *parent = nullptr);
    void FormCreate();

    qv::data::Connection UniConnection1;
};

extern TdbForm *dbForm;

// Stateless query helpers over the bank connection.
class TdbCtl {
public:
    TdbCtl() = delete;

    static void RunStatement(qv::data::Query &query, const QString &sql);
    static void OpenQuery(qv::data::Query &query, const QString &sql);
    // Raises the engine's error when the select fails: a failure is never an empty list.
    static QStringList ListQids(qv::data::Query &query, const QString &sql);
    static QString ReadFirstField(qv::data::Query &query, const QString &sql, const QString &fieldName);
    static QString GetKm();
    static QString GetVersion();
};
