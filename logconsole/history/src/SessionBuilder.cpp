#include "history/SessionBuilder.h"

#include <algorithm>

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
        Pending next;
        Session& session = next.session;
        session.start = at;
        session.startLine = lineNumber;
        session.user = intern(line.user);
        session.computer = intern(line.computer);
        session.server = intern(line.server);
        session.marker = line.marker;
        if (listener_)
            next.logonLine = text.toString();
        const auto it = pending_.find(key);
        if (it != pending_.end()) {
            // A second logon without a logoff between: the first one ended unrecorded.
            it->session.endedBefore = at;
            decided(*it);
            *it = std::move(next);
        } else {
            pending_.insert(key, std::move(next));
        }
        return;
    }

    const auto it = pending_.find(key);
    // A logoff before its logon's time cannot close it: the logon stays open.
    if (it == pending_.end() || it->session.start > at) {
        ++log_.logoffsWithoutLogon;
        return;
    }
    it->session.end = at;
    it->session.endLine = lineNumber;
    decided(*it);
    pending_.erase(it);
}

void SessionBuilder::decided(Pending& pending)
{
    if (listener_)
        listener_(pending.session, pending.logonLine);
    else if (log_.sessions.size() < kept_)
        log_.sessions.push_back(pending.session);
    else
        ++log_.sessionsLeftOut;
}

std::vector<SessionBuilder::WaitingLogon> SessionBuilder::waitingLogons() const
{
    std::vector<WaitingLogon> waiting;
    waiting.reserve(std::size_t(pending_.size()));
    for (const Pending& pending : pending_) {
        const Session& s = pending.session;
        waiting.push_back({s, log_.names[s.user], log_.names[s.computer], log_.names[s.server], pending.logonLine});
    }
    std::sort(waiting.begin(), waiting.end(), [](const WaitingLogon& a, const WaitingLogon& b) {
        return a.session.startLine < b.session.startLine;
    });
    return waiting;
}

void SessionBuilder::resume(QDate day, const std::vector<WaitingLogon>& waiting)
{
    day_ = day;
    for (const WaitingLogon& w : waiting) {
        Pending pending;
        pending.session = w.session;
        pending.session.end = kNoTime;
        pending.session.endedBefore = kNoTime;
        pending.session.endLine = -1;
        pending.session.user = intern(w.user);
        pending.session.computer = intern(w.computer);
        pending.session.server = intern(w.server);
        if (listener_)
            pending.logonLine = w.logonLine;
        pending_.insert(w.user.toCaseFolded() + QLatin1Char('\n') + w.computer.toCaseFolded(), std::move(pending));
    }
}

SessionLog SessionBuilder::finish(bool complete)
{
    // The ones still open, in the order of their logon lines.
    std::vector<Pending*> open;
    open.reserve(std::size_t(pending_.size()));
    for (Pending& pending : pending_)
        open.push_back(&pending);
    std::sort(open.begin(), open.end(),
              [](const Pending* a, const Pending* b) { return a->session.startLine < b->session.startLine; });
    for (Pending* pending : open)
        decided(*pending);
    pending_.clear();
    std::sort(log_.sessions.begin(), log_.sessions.end(),
              [](const Session& a, const Session& b) { return a.startLine < b.startLine; });
    log_.complete = complete;
    SessionLog out = std::move(log_);
    log_ = SessionLog();
    nameIndex_.clear();
    pending_.clear();
    day_ = QDate();
    return out;
}

} // namespace History
