#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

struct sqlite3;

namespace qv::sample {

// A new encrypted bank file: created, keyed right after opening, then filled. Every failure throws qv::Error
// with SQLite's text; the key never appears in it.
class BankFile {
public:
    BankFile(const QString &path, const QByteArray &key);
    ~BankFile();
    BankFile(const BankFile &) = delete;
    BankFile &operator=(const BankFile &) = delete;

    void exec(const QString &sql);
    // Runs one statement with its values bound in order.
    void insert(const char *sql, const QVariantList &values);
    void close();

private:
    void check(int rc, const QString &what);
    [[noreturn]] void fail(int rc, const QString &what);

    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace qv::sample
