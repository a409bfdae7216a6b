// Wraps one SQLCipher connection used to write a bank: the constructor opens or creates the file
// and sets its key, exec and insert run statements, and close ends the connection so a failure
// there is reported. Every failing SQLite result goes through check or fail, which throw qv::Error
// naming the path and the operation. SQLITE_HAS_CODEC is defined before the SQLite header so that
// the header declares sqlite3_key.
#define SQLITE_HAS_CODEC 1
#include "tools/sample/BankFile.h"

#include "platform/Error.h"

#include <QVariant>
#include <memory>
#include <sqlcipher/sqlite3.h>

namespace qv::sample {

BankFile::BankFile(const QString &path, const QByteArray &key) : m_path(path) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("open"));
    // The key is applied before any statement touches the file.
    check(sqlite3_key(m_db, key.constData(), static_cast<int>(key.size())), QStringLiteral("key"));
}

BankFile::~BankFile() {
    sqlite3_close_v2(m_db);
}

void BankFile::exec(const QString &sql) {
    // The error label is the statement's first 80 characters; fail trims it, which drops the
    // schema's leading newline.
    check(sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), sql.left(80));
}

void BankFile::insert(const char *sql, const QVariantList &values) {
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), QString::fromUtf8(sql));
    // Finalizes the statement if a bind or the step throws; on success it is released and
    // finalized by hand so that result is checked too.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, &sqlite3_finalize);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc;
        if (v.typeId() == QMetaType::Int) {
            // Parameters are numbered from 1. Only Int variants bind as integers; every other
            // value binds as its UTF-8 string form, which SQLite copies (SQLITE_TRANSIENT) because
            // text ends with the loop body.
            rc = sqlite3_bind_int(stmt, i + 1, v.toInt());
        } else {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        check(rc, QString::fromUtf8(sql));
    }
    const int rc = sqlite3_step(stmt);
    // A statement that yields a row returns SQLITE_ROW and throws here.
    if (rc != SQLITE_DONE)
        fail(rc, QString::fromUtf8(sql));
    check(sqlite3_finalize(guard.release()), QString::fromUtf8(sql));
}

void BankFile::close() {
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("close"));
    // Cleared only after a successful close, so the destructor's sqlite3_close_v2 then gets null
    // and does nothing; after a failed close the destructor still closes the handle.
    m_db = nullptr;
}

void BankFile::check(int rc, const QString &what) {
    if (rc != SQLITE_OK)
        fail(rc, what);
}
void BankFile::fail(int rc, const QString &what) {
    const QString engine =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw qv::Error(
        QStringLiteral("Writing the bank %1 failed (%2): %3").arg(m_path, what.trimmed(), engine));
}

} // namespace qv::sample
