#pragma once

#include "platform/Error.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"

#include <QString>

// The controller's statements about one question. The QID comes from the bank and its updates, so it is
// bound as a parameter (":qid") instead of being spliced into the text between double quotes.
namespace ctlsql {

// The field of the first row as text; "0" for no row or NULL. A select that cannot run raises the
// engine's error.
QString readQidField(qv::data::Query &query, const QString &sql, const QString &qid, const QString &field);

// Runs a statement naming ":qid" (and ":state" or ":value" where given); every error reaches the caller.
void runQidStatement(qv::data::Query &query, const QString &sql, const QString &qid);
void runQidStatement(qv::data::Query &query, const QString &sql, const QString &qid, const QString &name,
                     const QVariant &value);

// Runs a step whose bank error reaches the candidate, and makes that error say first what could not be done
// ("无法读取下一题：database is locked"). Other errors pass unchanged: they name their own fault.
template <typename Step> decltype(auto) saying(const QString &what, Step &&step) {
    try {
        return step();
    } catch (const qv::data::DataError &e) {
        throw qv::Error(what + e.message());
    }
}

} // namespace ctlsql
