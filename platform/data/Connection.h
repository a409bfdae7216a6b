#pragma once

#include <QString>

#include <functional>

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
    // How long a statement waits for another process's lock before it fails with the engine's
    // "database is locked". Long enough for another instance's short write, short enough that a bank held
    // by someone else does not freeze the windows for long.
    void setBusyTimeoutMs(int ms);
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    static constexpr int DefaultBusyTimeoutMs = 2000;

    bool isOpen() const { return m_db != nullptr; }
    void open(); // throws DataError; does nothing when already open
    // Runs after every open, before the statement that opened the connection: what lives only in a
    // connection (its temporary tables) can be put back there. It must not throw.
    void setOpenedHandler(std::function<void()> handler) { m_opened = std::move(handler); }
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
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    sqlite3 *m_db = nullptr;
    std::function<void()> m_opened;
};

} // namespace qv::data
