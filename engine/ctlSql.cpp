/*
 * Runs the controller's per-question statements on a caller's Query, binding the id as ":qid"
 * after each setSql. readQidField opens a select and reads one field; runQidStatement only
 * executes.
 */
#include "engine/ctlSql.h"

namespace ctlsql {

QString readQidField(qv::data::Query &query, const QString &sql, const QString &qid, const QString &field) {
    query.setSql(sql);
    query.bindValue(QStringLiteral("qid"), qid);
    query.open();
    // A result that lacks the named column raises FieldNotFoundError instead of giving "0".
    return query.fieldAsString(field, QStringLiteral("0"));
}

void runQidStatement(qv::data::Query &query, const QString &sql, const QString &qid) {
    query.setSql(sql);
    query.bindValue(QStringLiteral("qid"), qid);
    query.execute();
}

void runQidStatement(qv::data::Query &query, const QString &sql, const QString &qid, const QString &name,
                     const QVariant &value) {
    query.setSql(sql);
    query.bindValue(QStringLiteral("qid"), qid);
    query.bindValue(name, value);
    query.execute();
}

} // namespace ctlsql
