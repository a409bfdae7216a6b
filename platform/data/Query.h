#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

struct sqlite3_stmt;

namespace qv::data {

class Connection;

// A statement text with its result. execute() runs it; when the last statement returns rows the
// query stands on the first of them. open() does the same for a select and refuses anything else.
class Query {
public:
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Statement text, as a list of lines joined by line breaks.
    void clearSql();
    void addSql(const QString &line);
    void setSql(const QString &sql);
    QString sql() const;

    // Parameters named ":name" in the text; bound on the next execute or open.
    void bindValue(const QString &name, const QVariant &value);

    void execute();
    void open();
    void close();
    bool isActive() const { return m_active; }

    bool eof() const { return m_eof; }
    void next();

    QStringList fieldNames() const { return m_columns; }
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    // The field's value as text: an integer or real gives its decimal text, NULL (or no current row) the
    // default.
    QString fieldAsString(const QString &name, const QString &nullDefault = QString()) const;
    bool fieldIsNull(const QString &name) const;
    int rowsAffected() const { return m_changes; }

private:
    int fieldIndex(const QString &name) const;
    int requireField(const QString &name) const;
    void run(bool requireRows);
    void bindAll(sqlite3_stmt *stmt);
    void fetchAll(sqlite3_stmt *stmt);

    Connection &m_connection;
    QStringList m_lines;
    std::vector<std::pair<QString, QVariant>> m_params;
    // The whole result is read at once, so no statement stays pending and blocks a later drop or write.
    bool m_active = false;
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    size_t m_row = 0;
    bool m_eof = true;
    int m_changes = 0;
};

} // namespace qv::data
