#include "sessions/LogReading.h"

#include "sessions/SessionPacking.h"
#include "viewer/FileDescriptor.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace Sessions {
namespace {

constexpr qint64 kBlockBytes = 1 << 20;

// The room ReuseRoom() keeps on each thread, up to a bound: a log of millions of sessions does
// not leave its room behind.
struct SpareRoom {
    std::vector<FoundSession> sessions;
    std::vector<std::string> names;
    std::vector<std::uint64_t> nameNumbers;
};
thread_local SpareRoom spareRoom;
constexpr std::size_t kKeptSessions = 1 << 16;
constexpr std::size_t kKeptNames = 1 << 16;

// Without waiting: a log replaced by a pipe since it was listed opens at once, and is then
// found not to be a file.
FileDescriptor OpenForReading(const QString& path)
{
    return FileDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

// Reads [offset, offset + length) whole, or gives nothing.
std::optional<QByteArray> ReadAt(int fd, qint64 offset, qint64 length, qint64& counted)
{
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, bytes.data() + got, std::size_t(length - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    counted += got;
    return bytes;
}

QByteArray Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// The reading can go on from `from`: the file still holds what was read up to it.
bool StillHolds(int fd, qint64 size, const ResumePoint& from, qint64& counted)
{
    // Until the first three bytes are there, the byte-order mark (the encoding) is not known.
    constexpr qint64 kMarkBytes = 3;
    if (from.headLength < kMarkBytes || from.offset > size || from.headLength > size)
        return false;
    const std::optional<QByteArray> head = ReadAt(fd, 0, from.headLength, counted);
    if (!head || Digest(*head) != from.headCheck)
        return false;
    const qint64 tailStart = std::max<qint64>(0, from.offset - kTailCheckBytes);
    const std::optional<QByteArray> tail = ReadAt(fd, tailStart, from.offset - tailStart, counted);
    return tail && Digest(*tail) == from.tailCheck;
}

} // namespace

LogReading ReadLogSessions(const QString& path, const ResumePoint* from, const std::atomic<bool>* cancel,
                           LineReading lines, SessionsKept kept)
{
    LogReading reading;
    const FileDescriptor file = OpenForReading(path);
    struct stat st {};
    if (!file.isOpen() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return reading;
    reading.stamp.size = st.st_size;
    reading.stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    reading.stamp.inode = qint64(st.st_ino);
    reading.stamp.device = qint64(st.st_dev);
    // The log is what the file holds now: lines written meanwhile wait for the next reading.
    const qint64 size = st.st_size;

    const bool goOn = from && StillHolds(file.get(), size, *from, reading.bytesRead);
    reading.fromStart = !goOn;
    if (goOn && from->textEnded) {
        // Nothing after a NUL is text; what the log gave is all it will give.
        reading.resume = *from;
        reading.status = ReadStatus::Done;
        return reading;
    }

    // One builder per thread, cleared for each log: a store's thousands of logs then reuse its
    // tables' room instead of growing new ones each time.
    struct Sink {
        LogReading* reading = nullptr;
        bool provisional = false; // past the resume point
        bool packed = false;
        SessionPacker settled;
        SessionPacker provisionalOnes;
    };
    thread_local Sink sink;
    thread_local History::SessionBuilder builder(
        History::SessionBuilder::ByPlace(), [](const History::Session& s, History::LinePlace logonLine) {
            FoundSession found;
            found.user = s.user;
            found.computer = s.computer;
            found.server = s.server;
            found.start = s.start;
            found.end = s.end;
            found.endedBefore = s.endedBefore;
            found.startLine = s.startLine;
            found.endLine = s.endLine;
            found.marker = int(s.marker);
            found.logonLine = logonLine;
            found.provisional = sink.provisional;
            if (!sink.packed) {
                sink.reading->sessions.push_back(found);
                return;
            }
            PackedSessions& packed = sink.reading->packed;
            (found.provisional ? sink.provisionalOnes : sink.settled).add(found);
            if (s.isStillOpen())
                ++(found.provisional ? packed.provisionalOpen : packed.settledOpen);
            if (found.startLine >= sink.reading->firstLine) {
                const std::size_t most = std::size_t(std::max(found.user, found.computer));
                if (packed.named.size() <= most)
                    packed.named.resize(most + 1, 0);
                packed.named[std::size_t(found.user)] = packed.named[std::size_t(found.computer)] = 1;
            }
        });
    sink.reading = &reading;
    sink.provisional = false;
    sink.packed = kept == SessionsKept::Packed;
    sink.settled.clear();
    sink.provisionalOnes.clear();
    builder.clear(); // whatever a reading that stopped part-way left

    std::optional<LineSplitter> splitter;
    std::optional<LineDecoder> decoder;
    QString text;
    qint64 lineNumber = 0;
    // Bytes of UTF-16 are never read as they stand.
    bool fromBytes = false;
    History::ByteSessionLine parsed;
    auto onLine = [&](FileOffset offset, QByteArrayView bytes) {
        const History::LinePlace place{offset.value, qint32(std::min<qsizetype>(bytes.size(), INT32_MAX))};
        if (fromBytes && History::ReadSessionLineBytes(bytes, &parsed)) {
            builder.addLine(lineNumber++, parsed, bytes, place);
            return;
        }
        decoder->decode(bytes, &text);
        builder.addLine(lineNumber++, text, place);
    };
    auto setEncoding = [&](LogEncoding encoding) {
        decoder.emplace(encoding);
        reading.resume.encoding = encoding;
        fromBytes = lines == LineReading::Fast && codeUnitBytes(encoding) == 1;
    };

    qint64 position = 0;
    if (goOn) {
        builder.resume(from->day, from->waiting);
        splitter.emplace(FileOffset(from->offset), from->encoding, from->afterCr);
        setEncoding(from->encoding);
        lineNumber = from->line;
        reading.firstLine = from->line;
        position = from->offset;
    }

    // One buffer per thread: a new megabyte for each of a store's thousands of logs cost more in
    // page faults than reading them.
    thread_local QByteArray block;
    if (block.size() < kBlockBytes)
        block.resize(kBlockBytes);
    reading.sessions.swap(spareRoom.sessions);
    reading.names.swap(spareRoom.names);
    reading.nameNumbers.swap(spareRoom.nameNumbers);
    if (!sink.packed)
        reading.sessions.reserve(std::size_t(std::min<qint64>(size - position, kBlockBytes) / 128));
    QByteArray head;          // the first bytes, when this reading read them
    qint64 blockStart = 0;    // where the bytes now in `block` start in the file
    qint64 blockLength = 0;
    while (position < size) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            reading.status = ReadStatus::Cancelled;
            return reading;
        }
        const qint64 want = std::min(kBlockBytes, size - position);
        const ssize_t got = ::pread(file.get(), block.data(), std::size_t(want), off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return reading;
        if (got == 0)
            break; // shorter than it was: what is there is read
        reading.bytesRead += got;
        if (position == 0)
            head = QByteArray(block.constData(), std::min<qint64>(got, kHeadCheckBytes));
        blockStart = position;
        blockLength = got;
        QByteArrayView bytes(block.constData(), got);
        if (!splitter) {
            // The first block: its mark tells the encoding.
            const ByteOrderMark mark = detectByteOrderMark(bytes.first(std::min<qsizetype>(3, bytes.size())));
            splitter.emplace(FileOffset(mark.length), mark.encoding);
            setEncoding(mark.encoding);
            bytes = bytes.sliced(mark.length);
        }
        position += got;
        splitter->feed(bytes, onLine);
        if (splitter->ended())
            break;
    }
    if (!splitter) {
        // An empty log.
        splitter.emplace(FileOffset(0), LogEncoding::Ansi);
        setEncoding(LogEncoding::Ansi);
    }

    ResumePoint& resume = reading.resume;
    resume.textEnded = splitter->ended();
    resume.offset = resume.textEnded ? splitter->textEnd().value : splitter->pendingLineStart().value;
    resume.afterCr = splitter->endsAfterCr();
    resume.line = lineNumber;
    resume.day = builder.currentDay();
    if (!resume.textEnded) {
        resume.waiting = builder.waitingLogons();
        // Past the resume point: the next reading reads it again.
        sink.provisional = true;
        splitter->finish(onLine);
    }
    builder.namesUtf8(reading.names);
    builder.nameNumbers(reading.nameNumbers);
    builder.finishWithoutNames(); // the logons still waiting are decided, as open sessions
    if (sink.packed) {
        PackedSessions& packed = reading.packed;
        if (!sink.settled.empty())
            packed.settled = sink.settled.finish(reading.names);
        if (!sink.provisionalOnes.empty())
            packed.provisional = sink.provisionalOnes.finish(reading.names);
        packed.named.resize(reading.names.size(), 0);
        sink.settled.shrink();
        sink.provisionalOnes.shrink();
    }

    // The checks of the next reading, from the bytes read here where they are still at hand.
    resume.headLength = std::min(size, kHeadCheckBytes);
    if (goOn && from->headLength == resume.headLength) {
        resume.headCheck = from->headCheck; // checked unchanged above
    } else {
        if (head.size() < resume.headLength) {
            const std::optional<QByteArray> read = ReadAt(file.get(), 0, resume.headLength, reading.bytesRead);
            if (!read)
                return reading;
            head = *read;
        }
        resume.headCheck = Digest(head.first(resume.headLength));
    }
    const qint64 tailStart = std::max<qint64>(0, resume.offset - kTailCheckBytes);
    if (tailStart >= blockStart && resume.offset <= blockStart + blockLength) {
        resume.tailCheck = Digest(QByteArray(block.constData() + (tailStart - blockStart), resume.offset - tailStart));
    } else {
        const std::optional<QByteArray> tail = ReadAt(file.get(), tailStart, resume.offset - tailStart, reading.bytesRead);
        if (!tail)
            return reading;
        resume.tailCheck = Digest(*tail);
    }
    reading.status = ReadStatus::Done;
    return reading;
}

// Keeps `list`'s room as the thread's spare when it is the larger and within the bound.
template <class T>
void KeepRoom(std::vector<T>& list, std::vector<T>& spare, std::size_t bound)
{
    if (list.capacity() <= bound && list.capacity() > spare.capacity()) {
        list.clear();
        spare.swap(list);
    }
    list = {};
}

void ReuseRoom(LogReading& reading)
{
    KeepRoom(reading.sessions, spareRoom.sessions, kKeptSessions);
    KeepRoom(reading.names, spareRoom.names, kKeptNames);
    KeepRoom(reading.nameNumbers, spareRoom.nameNumbers, kKeptNames);
}

QString ReadLineText(const QString& path, LogEncoding encoding, History::LinePlace place)
{
    if (place.offset < 0 || place.length < 0)
        return {};
    const FileDescriptor file = OpenForReading(path);
    qint64 counted = 0;
    const std::optional<QByteArray> bytes = !file.isOpen() ? std::nullopt : ReadAt(file.get(), place.offset, place.length, counted);
    if (!bytes)
        return {};
    LineDecoder decoder(encoding);
    return decoder.decode(*bytes);
}

} // namespace Sessions
