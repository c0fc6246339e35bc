#include "history/SessionBuilder.h"

namespace History {

WallSeconds ToWallSeconds(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

QDateTime FromWallSeconds(WallSeconds seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

int SessionBuilder::intern(const QString& name)
{
    const auto it = nameIndex_.constFind(name);
    if (it != nameIndex_.constEnd())
        return *it;
    const int index = int(log_.names.size());
    log_.names.append(name);
    nameIndex_.insert(name, index);
    return index;
}

void SessionBuilder::addLine(qint64 lineNumber, QStringView text)
{
    log_.lines = std::max(log_.lines, lineNumber + 1);
    if (!MayBeSessionLine(text))
        return;
    const SessionLine line = ParseSessionLine(text);
    auto unreadable = [&] {
        ++log_.unreadableLines;
        if (log_.firstUnreadable.size() < std::size_t(kUnreadableKept))
            log_.firstUnreadable.push_back(lineNumber);
    };
    switch (line.kind) {
    case LineKind::Other:
        return;
    case LineKind::Day:
        day_ = line.date;
        return;
    case LineKind::UnreadableDay:
        // The lines below it have no known day until the next readable one.
        day_ = QDate();
        unreadable();
        return;
    case LineKind::Unreadable:
        unreadable();
        return;
    case LineKind::Logon:
    case LineKind::Logoff:
        break;
    }
    const QDate date = line.date.isValid() ? line.date : day_;
    if (!date.isValid()) {
        unreadable();
        return;
    }
    const WallSeconds at = ToWallSeconds(date, line.time);
    const QString key = line.user.toCaseFolded() + QLatin1Char('\n') + line.computer.toCaseFolded();

    if (line.kind == LineKind::Logon) {
        Session session;
        session.start = at;
        session.startLine = lineNumber;
        session.user = intern(line.user);
        session.computer = intern(line.computer);
        session.server = intern(line.server);
        session.marker = line.marker;
        const auto it = pending_.find(key);
        if (it != pending_.end()) {
            // A second logon without a logoff between: the first one ended unrecorded.
            log_.sessions[*it].endedBefore = at;
            *it = log_.sessions.size();
        } else {
            pending_.insert(key, log_.sessions.size());
        }
        log_.sessions.push_back(session);
        return;
    }

    const auto it = pending_.find(key);
    // A logoff before its logon's time cannot close it: the logon stays open.
    if (it == pending_.end() || log_.sessions[*it].start > at) {
        ++log_.logoffsWithoutLogon;
        return;
    }
    Session& session = log_.sessions[*it];
    session.end = at;
    session.endLine = lineNumber;
    pending_.erase(it);
}

SessionLog SessionBuilder::finish(bool complete)
{
    log_.complete = complete;
    SessionLog out = std::move(log_);
    log_ = SessionLog();
    nameIndex_.clear();
    pending_.clear();
    day_ = QDate();
    return out;
}

} // namespace History
