#pragma once
// Questions answered from a session index. Each gives nothing (std::nullopt) when the index
// could not answer, or when *cancel was set part-way: the caller then reads the store as it
// does without one. They read the index log by log, and look at cancel between logs.

#include "history/SessionBuilder.h"
#include "sessions/SessionIndex.h"

#include <QString>

#include <atomic>
#include <optional>
#include <vector>

namespace Sessions {

struct IndexedSession {
    int category = 0;
    QString entry;
    QString path;
    QString user;
    QString computer;
    QString server;
    History::WallSeconds start = 0;
    History::WallSeconds end = History::kNoTime;
    History::WallSeconds endedBefore = History::kNoTime;
    qint64 startLine = 0;
    qint64 endLine = -1;
    QString logonLine;

    bool isOpen() const { return end == History::kNoTime; }
    bool isStillOpen() const { return end == History::kNoTime && endedBefore == History::kNoTime; }
};

using SessionList = std::optional<std::vector<IndexedSession>>;

// Sessions on the computer (any case) that had begun at `at` and had not ended by then.
SessionList WhoWasOn(SessionIndex& index, const QString& computer, History::WallSeconds at,
                     const std::atomic<bool>* cancel = nullptr);

// In each log, the latest logon of the user (any case).
SessionList LastLogons(SessionIndex& index, const QString& user, const std::atomic<bool>* cancel = nullptr);

// Sessions without a logoff and not followed by another logon of the same user and computer.
SessionList OpenSessions(SessionIndex& index, const std::atomic<bool>* cancel = nullptr);

// Every session of the index, in no particular order.
SessionList AllSessions(SessionIndex& index, const std::atomic<bool>* cancel = nullptr);

} // namespace Sessions
