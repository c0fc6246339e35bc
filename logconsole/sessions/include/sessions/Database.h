#pragma once
// A thin hold on an SQLite connection and its statements. Values only ever reach SQL as bound
// parameters. Errors come back as a Status so that the index can tell a busy file from a
// damaged one.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Sessions {

enum class DbError { None, Busy, Damaged, CannotOpen, Other };

// Why the last call failed, if it did.
struct DbStatus {
    DbError error = DbError::None;
    QString message;
    bool ok() const { return error == DbError::None; }
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql, DbStatus* status);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }
    // Parameters count from 1, as in SQLite.
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, const QByteArray& value);
    // Without a copy: the bytes must stay as they are until the statement is reset.
    Statement& bindUncopied(int index, QByteArrayView value);
    Statement& bindNull(int index);
    // Text given as its UTF-8 bytes.
    Statement& bindText(int index, std::string_view utf8);
    // True while a row is there; false at the end or on an error (see status).
    bool step();
    void reset();

    qint64 integer(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    DbStatus* status_ = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when absent, unless told not to) the file, with a busy time-out so that two
    // consoles share it.
    bool open(const QString& path, int busyMilliseconds, bool create = true);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    bool exec(const char* sql);
    Statement prepare(const char* sql) { return Statement(db_, sql, &status_); }
    qint64 lastInsertId() const;

    const DbStatus& status() const { return status_; }
    void clearStatus() { status_ = DbStatus(); }
    // What the file holds cannot be what we wrote: the caller sets it aside.
    void setDamaged(const QString& message) { status_ = {DbError::Damaged, message}; }

private:
    sqlite3* db_ = nullptr;
    DbStatus status_;
};

// Runs a transaction; rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    bool begun() const { return begun_; }
    bool commit();

private:
    Database& db_;
    bool begun_ = false;
    bool done_ = false;
};

} // namespace Sessions
