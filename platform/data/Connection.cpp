// Opens the bank file lazily through the SQLCipher build of SQLite, on the first handle() call,
// and keeps the handle until close or a settings change. open applies the key, the busy timeout
// and a schema probe before storing the handle. A failed open therefore leaves the connection
// closed, and the next statement tries again. Transactions are plain statements run through
// executeDirect.
#define SQLITE_HAS_CODEC 1
#include "platform/data/Connection.h"

#include "platform/data/DataError.h"

#include <sqlcipher/sqlite3.h>

namespace qv::data {

namespace {
// db is null only when open_v2 could not allocate a handle; then the text comes from the result
// code alone.
QString engineText(sqlite3 *db, int rc) {
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}
} // namespace

Connection::Connection() = default;

Connection::~Connection() {
    close();
    // The key bytes are overwritten before the buffer is freed.
    m_key.fill('\0');
}

void Connection::setDatabase(const QString &path) {
    close();
    m_path = path;
}

void Connection::setEncryptionKey(const QString &key) {
    // Closing first makes the new key apply on the next open. The old bytes are zeroed before
    // being replaced.
    close();
    m_key.fill('\0');
    m_key = key.toUtf8();
}

void Connection::setBusyTimeoutMs(int ms) {
    m_busyTimeoutMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

void Connection::open() {
    if (m_db)
        return;
    if (m_path.isEmpty())
        throw DataError(QStringLiteral("No database file is set"));

    sqlite3 *db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing bank must never be made.
    int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        const QString text = engineText(db, rc);
        // open_v2 returns a handle even on failure, and that handle must be closed.
        sqlite3_close(db);
        throw DataError(text, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    // An empty key opens the file as plain SQLite.
    if (!m_key.isEmpty()) {
        rc = sqlite3_key(db, m_key.constData(), static_cast<int>(m_key.size()));
        if (rc != SQLITE_OK) {
            const QString text = engineText(db, rc);
            sqlite3_close(db);
            throw DataError(text, rc);
        }
    }
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    // Proves the key: a wrong key or a file that is no bank fails on the first read of the schema.
    rc = sqlite3_exec(db, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = engineText(db, rc);
        sqlite3_close(db);
        throw DataError(text, rc);
    }
    // The handle is stored only after every step passed; the handler then runs on the open
    // connection.
    m_db = db;
    if (m_opened)
        m_opened();
}

void Connection::close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

sqlite3 *Connection::handle() {
    open();
    return m_db;
}

void Connection::executeDirect(const QString &sql) {
    sqlite3 *db = handle();
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString text = err ? QString::fromUtf8(err) : engineText(db, rc);
        sqlite3_free(err);
        throw DataError(text, rc);
    }
}

void Connection::startTransaction() {
    executeDirect(QStringLiteral("begin transaction;"));
}
void Connection::commit() {
    executeDirect(QStringLiteral("commit;"));
}
void Connection::rollback() {
    executeDirect(QStringLiteral("rollback;"));
}

bool Connection::inTransaction() const {
    // Autocommit is off only inside an explicit transaction, and a closed connection is never in
    // one.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

} // namespace qv::data
