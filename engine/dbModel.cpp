#include "engine/dbModel.h"

#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "platform/Error.h"

#include <exception>

Q_LOGGING_CATEGORY(lcBank, "quorvane.bank")

TdbForm *dbForm = nullptr;

namespace {
// Runs the statement and opens its result; gives the error it raised, if any.
std::exception_ptr openResult(qv::data::Query &query, const QString &sql) {
    try {
        query.close();
        query.clearSql();
        query.addSql(sql);
        // The run reads a select's rows and stands on the first; a statement without rows leaves nothing
        // open, so opening it as well would only fail.
        query.execute();
    } catch (const std::exception &) {
        return std::current_exception();
    }
    return nullptr;
}

QString textOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const qv::Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}
} // namespace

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
    // The candidate sees nothing of a failure here (reads take it as no result, updates fail silently);
    // the log line is what is left to find it by.
    if (const std::exception_ptr error = openResult(query, sql))
        qCWarning(lcBank).noquote() << "statement failed:" << textOf(error)
                                    << "| statement:" << sql.trimmed();
}

QStringList TdbCtl::ListQids(qv::data::Query &query, const QString &sql) {
    // A locked or damaged bank must not read as "nothing to practise".
    if (const std::exception_ptr error = openResult(query, sql))
        std::rethrow_exception(error);
    QStringList qids;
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
