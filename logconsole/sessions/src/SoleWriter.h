#pragma once
// A new index written whole, faster: while the file is being filled it uses a rollback journal
// in place of the shared one, and no commit waits for the disk. Every page then goes to the
// file once instead of through the shared journal first, and the writer never stops on a sync.
// A build stopped or killed half-way leaves the file as its last commit left it: the journal
// undoes the rest.
//
// Leaving the shared journal needs the file alone: with another console on it, nothing
// changes and the build goes through the shared journal as any other update. A console that
// opens the file meanwhile waits for the commit under way, as it always does, and puts the
// shared journal back; the build goes on in it.
//
// What is written without syncs is not safe from a crash of the machine until it is synced:
// the caller marks the file first (the mark is synced before anything else is written) and
// clears the mark once the file is synced.

#include <functional>

namespace Sessions {

class Database;

class SoleWriter {
public:
    // markUnsynced runs before the syncs stop; when it fails, nothing changes.
    SoleWriter(Database& db, const std::function<bool()>& markUnsynced);
    ~SoleWriter();
    SoleWriter(const SoleWriter&) = delete;
    SoleWriter& operator=(const SoleWriter&) = delete;

    bool active() const { return active_; }
    // Back to the shared journal and SQLite's usual syncs. When another console holds the
    // file at that moment, the journal stays, and whoever opens the file next shares it.
    void finish();

private:
    Database& db_;
    bool active_ = false;
};

} // namespace Sessions
