#pragma once

#include <QString>

struct sqlite3;

namespace qv::data {

// A connection to one encrypted SQLite file. It opens on the first statement and then stays open;
// while it is closed every statement tries again. A missing file is never created.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setDatabase(const QString &path);
    QString database() const { return m_path; }
    // The page key, given right after the file is opened. Kept in memory only.
    void setEncryptionKey(const QString &key);
    void setBusyTimeoutMs(int ms) { m_busyTimeoutMs = ms; }

    bool isOpen() const { return m_db != nullptr; }
    void open(); // throws DataError; does nothing when already open
    void close();
    sqlite3 *handle(); // opens when needed

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Runs a statement text that returns no rows (several statements are allowed).
    void executeDirect(const QString &sql);

private:
    QString m_path;
    QByteArray m_key;
    int m_busyTimeoutMs = 10000;
    sqlite3 *m_db = nullptr;
};

} // namespace qv::data
