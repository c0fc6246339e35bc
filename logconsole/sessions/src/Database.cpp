/*
 * Wraps SQLite for the index. Database owns the connection and its last DbStatus. Statement owns
 * one prepared statement and records failures into the DbStatus it was given. Transaction holds a
 * BEGIN IMMEDIATE and rolls it back unless commit() ran. A Statement that failed to prepare holds
 * no statement, and each of its binds and steps then does nothing, so callers can chain calls and
 * check the status once. A Statement reaches its connection and status by pointer, so both must
 * outlive it.
 */
#include "sessions/Database.h"

#include <sqlite3.h>

#include <utility>

namespace Sessions {
namespace {

void Record(sqlite3* db, int code, DbStatus* status)
{
    // Success codes and a null status record nothing. Otherwise the last failure overwrites the
    // status. The mask reduces an extended code to its primary one.
    if (!status || code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        status->error = DbError::Busy;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        status->error = DbError::Damaged;
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_FULL:
        status->error = DbError::CannotOpen;
        break;
    default:
        status->error = DbError::Other;
        break;
    }
    // Without a connection handle, the message comes from the code alone.
    status->message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

} // namespace

Statement::Statement(sqlite3* db, const char* sql, DbStatus* status) : db_(db), status_(status)
{
    if (!db)
        return;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        Record(db, rc, status);
        // On failure SQLite may already have set stmt_ to null; finalizing null does nothing.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), status_(other.status_)
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        status_ = other.status_;
    }
    return *this;
}

Statement& Statement::bind(int index, qint64 value)
{
    if (stmt_)
        sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, const QString& value)
{
    if (stmt_) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 dies at the
        // end of this block.
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& value)
{
    if (stmt_)
        sqlite3_bind_blob(stmt_, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindUncopied(int index, QByteArrayView value)
{
    // An empty view may have no bytes at all, which SQLite would take for NULL.
    if (stmt_ && value.isEmpty())
        sqlite3_bind_zeroblob(stmt_, index, 0);
    else if (stmt_)
        sqlite3_bind_blob(stmt_, index, value.data(), int(value.size()), SQLITE_STATIC);
    return *this;
}

Statement& Statement::bindText(int index, std::string_view utf8)
{
    if (stmt_)
        sqlite3_bind_text(stmt_, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (stmt_)
        sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Statement::step()
{
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE is a normal end: false with nothing recorded, so only the status tells an end
    // from a failure.
    if (rc != SQLITE_DONE)
        Record(db_, rc, status_);
    return false;
}

void Statement::reset()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        // A reset alone keeps the bindings; clearing them makes the next run start from NULLs.
        sqlite3_clear_bindings(stmt_);
    }
}

qint64 Statement::integer(int column) const
{
    // Column readers assume step() just returned true; they do not check stmt_.
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

QByteArray Statement::blob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return QByteArray(data, sqlite3_column_bytes(stmt_, column));
}

Database::~Database()
{
    close();
}

bool Database::open(const QString& path, int busyMilliseconds, bool create)
{
    close();
    status_ = DbStatus();
    // NOMUTEX leaves the connection unserialized: only one thread may use it at a time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        Record(db_, rc, &status_);
        // The message is taken before closing, because sqlite3_open_v2 can give a handle even when
        // it fails.
        close();
        return false;
    }
    // Primary result codes only, which Record() classifies.
    sqlite3_extended_result_codes(db_, 0);
    // Waits up to busyMilliseconds for another connection's lock before giving SQLITE_BUSY.
    sqlite3_busy_timeout(db_, busyMilliseconds);
    return true;
}

void Database::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool Database::exec(const char* sql)
{
    if (!db_)
        return false;
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) {
        Record(db_, rc, &status_);
        return false;
    }
    return true;
}

qint64 Database::lastInsertId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

Transaction::Transaction(Database& db) : db_(db)
{
    // IMMEDIATE takes the write lock up front: two consoles wait for each other instead of
    // failing when a reader turns writer.
    begun_ = db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (begun_ && !done_)
        db_.exec("ROLLBACK");
}

bool Transaction::commit()
{
    if (!begun_ || done_)
        return false;
    // done_ is set first, so after a failed COMMIT (rolled back here) the destructor does not roll
    // back again, and a second commit() gives false.
    done_ = true;
    if (db_.exec("COMMIT"))
        return true;
    db_.exec("ROLLBACK");
    return false;
}

} // namespace Sessions
