#include "history/SessionBuilder.h"

#include <QStringDecoder>

#include <algorithm>

namespace History {
namespace {

constexpr qint64 kUnixEpochJulianDay = 2440588;

void AppendUtf8(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), std::size_t(utf8.size()));
}

// Case folding of ASCII is its lower case: the same key as the text reader's for these names.
// Copied, then lowered in place, in the key's room made once: this runs for each name a log
// meets.
void AssignAsciiFolded(std::string& out, std::string_view text)
{
    out.assign(text.data(), text.size());
    for (char& c : out)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A name's UTF-8 as text, all of it: a leading U+FEFF is part of the name, not a byte-order
// mark to drop (as QString::fromUtf8 would).
QString NameFromUtf8(const std::string& utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

} // namespace

WallSeconds ToWallSeconds(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

QDateTime FromWallSeconds(WallSeconds seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

void SessionBuilder::nameBytesNames() const
{
    for (; namedUpTo_ < log_.names.size(); ++namedUpTo_) {
        const std::string& bytes = nameBytes_[std::size_t(namedUpTo_)];
        if (!bytes.empty())
            log_.names[namedUpTo_] = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    }
}

std::string SessionBuilder::nameUtf8(int index) const
{
    const std::string& bytes = nameBytes_[std::size_t(index)];
    if (!bytes.empty())
        return bytes; // ASCII
    const QByteArray utf8 = log_.names[index].toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

std::vector<std::string> SessionBuilder::namesUtf8() const
{
    std::vector<std::string> names;
    namesUtf8(names);
    return names;
}

void SessionBuilder::nameNumbers(std::vector<std::uint64_t>& out) const
{
    out.clear();
    out.reserve(foldOf_.size());
    for (const int fold : foldOf_)
        out.push_back(foldNumbers_[std::size_t(fold)]);
}

std::size_t SessionBuilder::foldHash(const std::string& key, std::uint64_t* number)
{
    *number = FoldedNameNumber(key);
    // FNV's low bits, which the table uses, mix little: the high ones are folded in.
    std::uint64_t h = *number * 0x9E3779B97F4A7C15ull;
    return std::size_t(h ^ (h >> 32));
}

void SessionBuilder::namesUtf8(std::vector<std::string>& names) const
{
    names.clear();
    names.reserve(nameBytes_.size());
    for (std::size_t i = 0; i < nameBytes_.size(); ++i)
        names.push_back(nameUtf8(int(i)));
}

int SessionBuilder::intern(const QString& name)
{
    // Lines read from their text are rare among those read from bytes: the names met so far are
    // looked up by text only from the first such line on.
    nameBytesNames();
    for (; indexedNames_ < log_.names.size(); ++indexedNames_)
        nameIndex_.insert(log_.names[indexedNames_], int(indexedNames_));
    const auto it = nameIndex_.constFind(name);
    if (it != nameIndex_.constEnd())
        return *it;
    const int index = int(log_.names.size());
    log_.names.append(name);
    nameBytes_.emplace_back();
    nameIndex_.insert(name, index);
    indexedNames_ = log_.names.size();
    key_.clear();
    AppendUtf8(key_, name.toCaseFolded());
    foldOf_.push_back(foldNumber(true));
    return index;
}

int SessionBuilder::internBytes(std::string_view name, LastName& last)
{
    if (last.index >= 0 && name == last.bytes)
        return last.index;
    last.bytes.assign(name);
    last.index = internBytes(name);
    return last.index;
}

int SessionBuilder::internBytes(std::string_view name)
{
    // Looked up by its case-folded spelling first: a log mostly spells each name one way, so the
    // first name read from bytes with that spelling answers, and a new name costs one look-up.
    AssignAsciiFolded(key_, name);
    std::uint64_t number = 0;
    const std::size_t keyHash = foldHash(key_, &number);
    int fold = foldedNames_.find(key_, keyHash);
    if (fold >= 0) {
        const int first = byteNameOfFold_[std::size_t(fold)];
        if (first >= 0 && nameBytes_[std::size_t(first)] == name)
            return first;
        // Another spelling of a name met before.
        const int index = byteNames_.find(name, FlatStringMap::hashOf(name));
        if (index >= 0)
            return index;
    }
    int index;
    if (indexedNames_ > 0) {
        // A line read from its text may have met the name already.
        index = intern(QString::fromLatin1(name.data(), qsizetype(name.size())));
        fold = foldOf_[std::size_t(index)];
    } else {
        index = int(log_.names.size());
        log_.names.append(QString());
        nameBytes_.emplace_back(name);
        if (fold < 0)
            fold = addFold(keyHash, number);
        foldOf_.push_back(fold);
    }
    int& first = byteNameOfFold_[std::size_t(fold)];
    if (first < 0 && !nameBytes_[std::size_t(index)].empty())
        first = index;
    else
        byteNames_.insert(name, FlatStringMap::hashOf(name), index);
    return index;
}

int SessionBuilder::foldNumber(bool add)
{
    std::uint64_t nameNumber = 0;
    const std::size_t hash = foldHash(key_, &nameNumber);
    const int number = foldedNames_.find(key_, hash);
    if (number >= 0 || !add)
        return number;
    return addFold(hash, nameNumber);
}

int SessionBuilder::addFold(std::size_t hash, std::uint64_t nameNumber)
{
    foldedNames_.insert(key_, hash, folds_);
    byteNameOfFold_.push_back(-1);
    foldNumbers_.push_back(nameNumber);
    return folds_++;
}

int SessionBuilder::foldNumberOfBytes(std::string_view name, const LastName& last)
{
    if (last.index >= 0 && name == last.bytes)
        return foldOf_[std::size_t(last.index)];
    AssignAsciiFolded(key_, name);
    return foldNumber(false);
}

template <class MakeLogon>
void SessionBuilder::pairLine(LineKind kind, WallSeconds at, qint64 lineNumber, qint64 key, MakeLogon&& makeLogon)
{
    const int slot = key < 0 ? -1 : pairIndex_.find(std::uint64_t(key));
    if (kind == LineKind::Logon) {
        Pending next;
        next.session.start = at;
        next.session.startLine = lineNumber;
        makeLogon(next);
        if (slot < 0) {
            pairIndex_.insert(std::uint64_t(key), int(pairs_.size()));
            pairs_.push_back({true, std::move(next)});
            return;
        }
        PairSlot& pair = pairs_[std::size_t(slot)];
        if (pair.waiting) {
            // A second logon without a logoff between: the first one ended unrecorded.
            pair.pending.session.endedBefore = at;
            decided(pair.pending);
        }
        pair = {true, std::move(next)};
        return;
    }

    // A logoff before its logon's time cannot close it: the logon stays open.
    if (slot < 0 || !pairs_[std::size_t(slot)].waiting || pairs_[std::size_t(slot)].pending.session.start > at) {
        ++log_.logoffsWithoutLogon;
        return;
    }
    PairSlot& pair = pairs_[std::size_t(slot)];
    pair.pending.session.end = at;
    pair.pending.session.endLine = lineNumber;
    decided(pair.pending);
    pair.waiting = false;
    pair.pending.logonLine.clear();
}

void SessionBuilder::addLine(qint64 lineNumber, QStringView text, LinePlace place)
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
    // A logon's names are kept; a logoff only pairs with names a logon gave.
    int user = -1, computer = -1;
    qint64 pair = -1;
    if (line.kind == LineKind::Logon) {
        user = intern(line.user);
        computer = intern(line.computer);
        pair = qint64(pairKey(foldOf_[std::size_t(user)], foldOf_[std::size_t(computer)]));
    } else {
        key_.clear();
        AppendUtf8(key_, line.user.toCaseFolded());
        const int userFold = foldNumber(false);
        key_.clear();
        AppendUtf8(key_, line.computer.toCaseFolded());
        const int computerFold = foldNumber(false);
        if (userFold >= 0 && computerFold >= 0)
            pair = qint64(pairKey(userFold, computerFold));
    }
    pairLine(line.kind, ToWallSeconds(date, line.time), lineNumber, pair, [&](Pending& next) {
        next.session.user = user;
        next.session.computer = computer;
        next.session.server = intern(line.server);
        next.session.marker = line.marker;
        next.place = place;
        if (listener_)
            next.logonLine = text.toString();
    });
}

void SessionBuilder::addLine(qint64 lineNumber, const ByteSessionLine& line, QByteArrayView bytes, LinePlace place)
{
    log_.lines = std::max(log_.lines, lineNumber + 1);
    switch (line.kind) {
    case LineKind::Day:
        day_ = QDate::fromJulianDay(line.day + kUnixEpochJulianDay);
        return;
    case LineKind::Logon:
    case LineKind::Logoff:
        break;
    default:
        return;
    }
    // As for a line read from its text. A log names its own user or computer on every line,
    // and a logoff mostly follows its logon: the last names met answer most lines.
    int user = -1, computer = -1;
    qint64 pair = -1;
    if (line.kind == LineKind::Logon) {
        user = internBytes(line.user, lastNames_[0]);
        computer = internBytes(line.computer, lastNames_[1]);
        pair = qint64(pairKey(foldOf_[std::size_t(user)], foldOf_[std::size_t(computer)]));
    } else {
        const int userFold = foldNumberOfBytes(line.user, lastNames_[0]);
        const int computerFold = userFold < 0 ? -1 : foldNumberOfBytes(line.computer, lastNames_[1]);
        if (computerFold >= 0)
            pair = qint64(pairKey(userFold, computerFold));
    }
    pairLine(line.kind, line.day * 86400 + line.seconds, lineNumber, pair, [&](Pending& next) {
        next.session.user = user;
        next.session.computer = computer;
        next.session.server = internBytes(line.server, lastNames_[2]);
        next.session.marker = line.marker;
        next.place = place;
        if (listener_)
            next.logonLine = QString::fromLatin1(bytes);
    });
}

void SessionBuilder::decided(Pending& pending)
{
    if (listener_)
        listener_(pending.session, pending.logonLine);
    else if (placeListener_)
        placeListener_(pending.session, pending.place);
    else if (log_.sessions.size() < kept_)
        log_.sessions.push_back(pending.session);
    else
        ++log_.sessionsLeftOut;
}

const std::vector<std::size_t>& SessionBuilder::waitingInLineOrder() const
{
    std::vector<std::size_t>& waiting = waitingOrder_;
    waiting.clear();
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].waiting)
            waiting.push_back(i);
    }
    std::sort(waiting.begin(), waiting.end(), [this](std::size_t a, std::size_t b) {
        return pairs_[a].pending.session.startLine < pairs_[b].pending.session.startLine;
    });
    return waiting;
}

std::vector<SessionBuilder::WaitingLogon> SessionBuilder::waitingLogons() const
{
    const std::vector<std::size_t>& order = waitingInLineOrder();
    std::vector<WaitingLogon> waiting;
    waiting.reserve(order.size());
    for (const std::size_t slot : order) {
        const Pending& pending = pairs_[slot].pending;
        const Session& s = pending.session;
        waiting.push_back({s, nameUtf8(s.user), nameUtf8(s.computer), nameUtf8(s.server), pending.logonLine, pending.place});
    }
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
        pending.session.user = intern(NameFromUtf8(w.user));
        pending.session.computer = intern(NameFromUtf8(w.computer));
        pending.session.server = intern(NameFromUtf8(w.server));
        if (listener_)
            pending.logonLine = w.logonLine;
        pending.place = w.place;
        const std::uint64_t pair =
            pairKey(foldOf_[std::size_t(pending.session.user)], foldOf_[std::size_t(pending.session.computer)]);
        const int slot = pairIndex_.find(pair);
        if (slot >= 0) {
            pairs_[std::size_t(slot)] = {true, std::move(pending)};
        } else {
            pairIndex_.insert(pair, int(pairs_.size()));
            pairs_.push_back({true, std::move(pending)});
        }
    }
}

void SessionBuilder::finishPairs()
{
    // The ones still open, in the order of their logon lines.
    for (const std::size_t slot : waitingInLineOrder()) {
        decided(pairs_[slot].pending);
        pairs_[slot].waiting = false;
    }
}

SessionLog SessionBuilder::finish(bool complete)
{
    finishPairs();
    nameBytesNames();
    std::sort(log_.sessions.begin(), log_.sessions.end(),
              [](const Session& a, const Session& b) { return a.startLine < b.startLine; });
    log_.complete = complete;
    SessionLog out = std::move(log_);
    finishWithoutNames();
    return out;
}

void SessionBuilder::finishWithoutNames()
{
    finishPairs();
    clear();
}

void SessionBuilder::clear()
{
    // A reader of a whole store feeds thousands of logs to one builder: the names list keeps
    // its room from one to the next.
    QStringList names = std::move(log_.names);
    names.clear();
    log_ = SessionLog();
    log_.names = std::move(names);
    nameIndex_.clear();
    indexedNames_ = 0;
    byteNames_.clear();
    for (LastName& last : lastNames_)
        last.index = -1;
    nameBytes_.clear();
    namedUpTo_ = 0;
    foldedNames_.clear();
    foldOf_.clear();
    byteNameOfFold_.clear();
    foldNumbers_.clear();
    folds_ = 0;
    pairIndex_.clear();
    pairs_.clear();
    day_ = QDate();
}

} // namespace History
