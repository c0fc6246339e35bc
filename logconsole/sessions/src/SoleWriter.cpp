#include "SoleWriter.h"

#include "sessions/Database.h"

#include <QString>

namespace Sessions {
namespace {

// The journal mode the pragma left the file in, lower case.
QString SetJournalMode(Database& db, const char* pragma)
{
    Statement mode = db.prepare(pragma);
    return mode.step() ? mode.text(0).toLower() : QString();
}

} // namespace

SoleWriter::SoleWriter(Database& db, const std::function<bool()>& markUnsynced) : db_(db)
{
    // Fails at once, and changes nothing, when another connection has the file open.
    if (SetJournalMode(db_, "PRAGMA journal_mode=TRUNCATE") != QLatin1String("truncate")) {
        db_.clearStatus();
        return;
    }
    active_ = true;
    if (db_.exec("PRAGMA synchronous=FULL") && markUnsynced() && db_.exec("PRAGMA synchronous=OFF"))
        return;
    finish();
}

SoleWriter::~SoleWriter()
{
    finish();
}

void SoleWriter::finish()
{
    if (!active_)
        return;
    active_ = false;
    // The change itself unsynced too, as the pages before it: the caller's mark covers it.
    SetJournalMode(db_, "PRAGMA journal_mode=WAL");
    {
        // The shared journal is taken up at the next read: until then SQLite refuses to copy it
        // into the file, which a caller may ask for next.
        Statement read = db_.prepare("SELECT count(*) FROM sqlite_schema");
        read.step();
    }
    db_.exec("PRAGMA synchronous=NORMAL");
    db_.clearStatus();
}

} // namespace Sessions
