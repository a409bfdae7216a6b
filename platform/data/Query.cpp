/*
 * Runs SQL text on a Connection and keeps the whole result of the last statement in memory. setSql
 * or addSql build the text from lines, and the named parameters in m_params are bound to every
 * statement that names them. run prepares and executes the statements one after another. When the
 * last statement has columns, fetchAll copies all its rows, and next, fieldAsString and
 * fieldIsNull read from that copy; earlier statements run to completion and only their change
 * counts are kept. open requires rows; execute does not.
 */
#include "platform/data/Query.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

#include <sqlcipher/sqlite3.h>

namespace qv::data {

namespace {
// Semicolons count as blanks, so a text ending in "; ;" or a newline holds no further statement.
bool onlyBlanks(const char *p, const char *end) {
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';')
            return false;
    }
    return true;
}
// Looks at the statements without running any, so that open() of an update leaves the bank untouched.
// A statement that cannot be prepared yet (it may depend on an earlier one) leaves the decision to the run.
bool lastStatementReturnsRows(sqlite3 *db, const char *p, const char *end) {
    // Stays -1 when the text holds only comments. That counts as returning rows and leaves the
    // empty-text error to run.
    int columns = -1;
    while (p < end && !onlyBlanks(p, end)) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, p, static_cast<int>(end - p), &stmt, &tail) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return true;
        }
        p = tail;
        if (stmt) {
            columns = sqlite3_column_count(stmt);
            sqlite3_finalize(stmt);
        }
    }
    // Only the last prepared statement counts: "update t set a=1; select a from t" returns rows,
    // while "select a from t; update t set a=1" does not.
    return columns != 0;
}

} // namespace

// The Query holds a reference, so the Connection must outlive it.
Query::Query(Connection &connection) : m_connection(connection) {}

Query::~Query() {
    close();
}

// Clears the text and the result but keeps bound parameters, so a binding made for one statement
// is still present for the next.
void Query::clearSql() {
    close();
    m_lines.clear();
}

void Query::addSql(const QString &line) {
    close();
    m_lines.append(line);
}

void Query::setSql(const QString &sql) {
    clearSql();
    m_lines.append(sql);
}

QString Query::sql() const {
    return m_lines.join(QLatin1Char('\n'));
}

// A name with or without the leading colon is the same parameter, and binding it again replaces
// the value. bindValue("qid", a) then bindValue(":qid", b) leaves b.
void Query::bindValue(const QString &name, const QVariant &value) {
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    for (auto &p : m_params) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    m_params.emplace_back(key, value);
}

// Drops the result and stands at the end; the text and parameters stay.
void Query::close() {
    m_active = false;
    m_columns.clear();
    m_rows.clear();
    m_row = 0;
    m_eof = true;
}

void Query::execute() {
    run(false);
}

// An active result is returned without running again, so only close or a text change makes open
// run anew. execute always runs.
void Query::open() {
    if (m_active)
        return;
    run(true);
}

void Query::bindAll(sqlite3_stmt *stmt) {
    for (const auto &[name, value] : m_params) {
        // Index 0 means the statement does not name this parameter, so one parameter list can
        // serve texts that use only part of it.
        const int index = sqlite3_bind_parameter_index(stmt, name.toUtf8().constData());
        if (index == 0)
            continue;
        int rc;
        // A null QVariant binds SQL NULL whatever its type.
        if (value.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local array is gone
                // before the next parameter is bound.
                rc = sqlite3_bind_blob(stmt, index, bytes.constData(), static_cast<int>(bytes.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            // Any other type, QString included, is bound as its UTF-8 text.
            default: {
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw DataError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
    }
}

void Query::run(bool requireRows) {
    // The previous result is dropped before anything can fail, so a failed run leaves the query
    // closed with no columns.
    close();
    sqlite3 *db = m_connection.handle();
    const QByteArray text = sql().toUtf8();
    const char *p = text.constData();
    const char *end = p + text.size();
    m_changes = 0;
    bool ranAny = false;
    // For open, the row check comes before any statement runs, so an update passed to open changes
    // nothing.
    if (requireRows && !lastStatementReturnsRows(db, p, end))
        throw DataError(QStringLiteral("Query does not return rows"));

    while (p < end && !onlyBlanks(p, end)) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        int rc = sqlite3_prepare_v2(db, p, static_cast<int>(end - p), &stmt, &tail);
        if (rc != SQLITE_OK)
            throw DataError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
        p = tail;
        if (!stmt)
            continue; // a comment or an empty statement
        ranAny = true;
        // A statement is the last one when only blanks and semicolons follow it.
        const bool last = onlyBlanks(p, end);
        const int columns = sqlite3_column_count(stmt);
        if (last && requireRows && columns == 0) {
            sqlite3_finalize(stmt);
            throw DataError(QStringLiteral("Query does not return rows"));
        }
        try {
            bindAll(stmt);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
        // The last statement with columns is fetched whole and ends the run. An earlier statement
        // that returns rows is stepped through and its rows are dropped.
        if (last && columns > 0) {
            try {
                fetchAll(stmt);
            } catch (...) {
                sqlite3_finalize(stmt);
                throw;
            }
            sqlite3_finalize(stmt);
            return;
        }
        do {
            rc = sqlite3_step(stmt);
        } while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            throw DataError(message, rc);
        }
        // Sums the rows changed by each statement without a result: two updates of 3 and 2 rows
        // give 5.
        m_changes += sqlite3_changes(db);
        sqlite3_finalize(stmt);
    }
    // An empty or comment-only text is an error for open and does nothing for execute.
    if (!ranAny && requireRows)
        throw DataError(QStringLiteral("SQL statement is empty"));
}

void Query::fetchAll(sqlite3_stmt *stmt) {
    const int columns = sqlite3_column_count(stmt);
    QStringList names;
    for (int i = 0; i < columns; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    std::vector<std::vector<QVariant>> rows;
    int rc;
    // Every row is copied before the call returns, so the result stays readable after the
    // statement is finalized.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                row.emplace_back();
                break;
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<qlonglong>(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(stmt, i));
                break;
            // Text and blob values both become a QString decoded as UTF-8.
            default: {
                const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                row.emplace_back(QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, i)));
                break;
            }
            }
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw DataError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))), rc);
    // The result is published only after stepping ended without error; after a failure the query
    // stays closed.
    m_columns = names;
    m_rows = std::move(rows);
    m_row = 0;
    m_eof = m_rows.empty();
    m_active = true;
}

void Query::next() {
    // With 3 rows, m_row goes from 0 to 1 to 2, and the third call makes it 3 and sets eof.
    if (m_active && !m_eof) {
        ++m_row;
        m_eof = m_row >= m_rows.size();
    }
}

int Query::fieldIndex(const QString &name) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        // Column names match regardless of case, so "cname" finds "cName".
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Names are checked against the last fetched result, so on a closed query or after a failed run
// any name raises FieldNotFoundError.
int Query::requireField(const QString &name) const {
    const int index = fieldIndex(name);
    if (index < 0)
        throw FieldNotFoundError(name);
    return index;
}

bool Query::fieldIsNull(const QString &name) const {
    const int index = requireField(name);
    // A query at its end reads as NULL for any existing column.
    return m_eof || m_rows[m_row][static_cast<size_t>(index)].isNull();
}

QString Query::fieldAsString(const QString &name, const QString &nullDefault) const {
    const int index = requireField(name);
    // With no row the default is returned, but only after the name has been checked.
    if (m_eof)
        return nullDefault;
    const QVariant &value = m_rows[m_row][static_cast<size_t>(index)];
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return nullDefault;
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        // Doubles keep 15 significant digits, so 2.5 gives "2.5" and 0.1 gives "0.1".
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

} // namespace qv::data
