#include "engine/dbModel.h"

#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"

#include <exception>

TdbForm *dbForm = nullptr;

TdbForm::TdbForm(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("dbForm"));
}

void TdbForm::FormCreate() {
    UniConnection1.setDatabase(TKelv::ProgramFolder() + QStringLiteral("eQuorDB.db"));
    UniConnection1.setEncryptionKey(InstallationSettings::read().bankKey);
}

void TdbCtl::RunStatement(qv::data::Query &query, const QString &sql) {
    query.clearSql();
    query.addSql(sql);
    query.execute();
}

void TdbCtl::OpenQuery(qv::data::Query &query, const QString &sql) {
    try {
        query.close();
        query.clearSql();
        query.addSql(sql);
        query.execute();
        query.open();
    } catch (const std::exception &) {
        // Reads treat a failed statement as an empty result; updates through here fail silently.
    }
}

QStringList TdbCtl::ListQids(qv::data::Query &query, const QString &sql) {
    QStringList qids;
    OpenQuery(query, sql);
    if (!query.isActive())
        return qids;
    while (!query.eof()) {
        qids.append(query.fieldAsString(QStringLiteral("QID")));
        query.next();
    }
    return qids;
}

QString TdbCtl::ReadFirstField(qv::data::Query &query, const QString &sql, const QString &fieldName) {
    OpenQuery(query, sql);
    return query.fieldAsString(fieldName, QStringLiteral("0"));
}

QString TdbCtl::GetKm() {
    qv::data::Query query(dbForm->UniConnection1);
    return ReadFirstField(query, QStringLiteral("select km from user"), QStringLiteral("km"));
}

QString TdbCtl::GetVersion() {
    qv::data::Query query(dbForm->UniConnection1);
    return ReadFirstField(query, QStringLiteral("select version from user"), QStringLiteral("version"));
}
