/*
 * Compresses the collected logs into ZIP entries with a pool of worker threads and one writer, the
 * calling thread. The constructor splits each log into pieces of at most 4 MiB. Workers claim
 * piece indices in order from an atomic counter, read them with pread on a descriptor shared per
 * log, deflate them, and park each result in its slot. The writer takes the slots in the same
 * order, joining a log's pieces into one entry and combining their CRCs. mutex_ and two condition
 * variables link the sides: ready_ wakes the writer when a slot fills, space_ wakes workers when
 * the writer consumes one, and no worker starts a piece kPiecesAhead or more past the writer.
 */
#include "deflate_pipeline.h"

#include "errno_text.h"

#include <zlib.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogArchive {
namespace {

// Pieces are deflated independently (each starts without history and, but for the
// last, ends on a byte boundary), so their outputs join into one valid deflate stream.
constexpr std::uint64_t kPieceSize = 4u << 20;
// Pieces taken ahead of the writer: bounds the memory held by finished pieces.
constexpr std::size_t kPiecesAhead = 32;

// One slice of one log. log indexes logs_; last marks the slice that closes the deflate stream
// with Z_FINISH.
struct Piece {
    std::size_t log = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool last = false;
};

// A worker's output for one piece. ready, read and written under mutex_, tells take() that the
// slot is filled.
struct Deflated {
    std::vector<char> data;
    std::uint32_t crc = 0;
    std::uint64_t length = 0; // bytes actually read
    int error = 0;
    bool ready = false;
};

// One open descriptor per log, shared by the workers that deflate its pieces.
struct OpenLog {
    // Whichever worker first reaches one of the log's pieces opens it; the others wait on the flag
    // and then see the same fd or error.
    std::once_flag once;
    int fd = -1;
    int error = 0;
    // Set by a read error, so that later pieces of the log stop reading and report ECANCELED.
    std::atomic<bool> failed { false };
    // Pieces of this log not yet processed; the worker that brings it to zero closes fd.
    std::atomic<int> piecesLeft { 0 };
};

int OpenForReading(const std::string& path, int& fd)
{
    // O_NONBLOCK keeps open from hanging should a FIFO or device have taken the listed name; fstat
    // then accepts only a regular file.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        fd = -1;
        return err;
    }
    return 0;
}

class Pipeline {
public:
    Pipeline(const std::vector<LogSource>& logs, const std::atomic<bool>& cancel)
        : logs_(logs), cancel_(cancel), open_(new OpenLog[logs.size()])
    {
        for (std::size_t i = 0; i < logs.size(); ++i) {
            const std::uint64_t size = logs[i].size;
            // An empty log still gets one piece, so it yields an entry. For example, a 10 MiB log
            // gives (10 + 4 - 1) / 4 = 3 pieces, at offsets 0, 4 and 8 MiB, the last one 2 MiB
            // long.
            const std::uint64_t count = std::max<std::uint64_t>(1, (size + kPieceSize - 1) / kPieceSize);
            // Holds one start index per log, plus the end marker pushed after the loop, so log i
            // owns pieces [firstPiece_[i], firstPiece_[i + 1]).
            firstPiece_.push_back(pieces_.size());
            for (std::uint64_t p = 0; p < count; ++p)
                pieces_.push_back({ i, p * kPieceSize, std::min(kPieceSize, size - p * kPieceSize),
                                    p + 1 == count });
            open_[i].piecesLeft = int(count);
        }
        firstPiece_.push_back(pieces_.size());
        // One slot per piece; workers fill them and take() empties them.
        results_.resize(pieces_.size());
    }

    void startWorkers(int count)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    }

    void stopWorkers()
    {
        {
            std::lock_guard lock(mutex_);
            // stop_ is set under the mutex so that a worker between its check and its wait on
            // space_ cannot miss it.
            stop_ = true;
        }
        space_.notify_all();
        // Workers are joined before any descriptor is closed, so none is still reading one.
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
        // Closes descriptors whose pieces were not all processed, as after a cancel or a write
        // failure.
        for (std::size_t i = 0; i < logs_.size(); ++i)
            if (open_[i].fd >= 0)
                ::close(open_[i].fd);
    }

    PipelineResult write(ZipWriter& writer, const std::function<void(int, int)>& progress)
    {
        PipelineResult result;
        const int total = int(logs_.size());
        for (std::size_t log = 0; log < logs_.size(); ++log) {
            // Cancel is checked between logs; within a log, workers that see it hand back
            // ECANCELED pieces and the log is left out.
            if (cancel_) {
                result.cancelled = true;
                return result;
            }
            // writeLog returns false only when the archive itself fails; an unreadable log is
            // recorded in leftOut and returns true.
            if (!writeLog(writer, log, result)) {
                result.writeFailed = true;
                return result;
            }
            if (progress)
                progress(int(log) + 1, total);
        }
        return result;
    }

private:
    Deflated take(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        // Waits for this exact slot; the writer takes slots in index order, the order in which
        // workers claimed them.
        ready_.wait(lock, [&] { return results_[index].ready; });
        Deflated piece = std::move(results_[index]);
        // Resetting the moved-from slot frees its buffer at once and makes ready false again.
        results_[index] = Deflated {};
        // consumed_ slides the window: a worker may start piece index only while index < consumed_
        // + kPiecesAhead.
        ++consumed_;
        lock.unlock();
        space_.notify_all();
        return piece;
    }

    bool writeLog(ZipWriter& writer, std::size_t log, PipelineResult& result)
    {
        const LogSource& source = logs_[log];
        const std::size_t first = firstPiece_[log];
        const std::size_t end = firstPiece_[log + 1];

        ZipEntry entry;
        entry.name = source.stored.name;
        entry.utf8Name = source.stored.utf8;
        entry.unicodeName = source.stored.unicodePath;
        entry.modified = ToDosDateTime(source.modified);

        // The first piece is taken even for a log that turns out unreadable, so that its slot is
        // freed and the window moves on.
        Deflated piece = take(first);
        // With a single piece, the CRC and both sizes are known before beginEntry, so the entry is
        // begun with them.
        if (end - first == 1) {
            if (piece.error)
                return leaveOut(source, piece.error, result);
            entry.sizesKnown = true;
            entry.crc = piece.crc;
            entry.size = piece.length;
            entry.compressedSize = piece.data.size();
            if (!writer.beginEntry(entry) || !writer.writeData(piece.data.data(), piece.data.size())
                || !writer.endEntry(piece.crc, piece.length, piece.data.size()))
                return false;
            ++result.entriesWritten;
            return true;
        }

        // Room for the sizes the log can reach when deflated, with deflate's worst growth.
        const std::uint64_t pieces = end - first;
        // For example, a 10 MiB log in 3 pieces gives 10485760 + 10240 + 64 × 4 = 10496256 bytes.
        entry.sizeBound = source.size + source.size / 1024 + 64 * (pieces + 1);
        // The CRC of no data is the starting value that crc32_combine extends.
        std::uint32_t crc = crc32(0, nullptr, 0);
        std::uint64_t length = 0;
        std::uint64_t compressed = 0;
        int error = 0;
        bool begun = false;
        for (std::size_t index = first; index < end; ++index) {
            if (index != first)
                piece = take(index);
            // After an error, the remaining pieces are still taken so that their slots are freed
            // and the next log's pieces can run.
            if (error)
                continue; // drain what the workers made for this log
            if (piece.error) {
                error = piece.error;
                // An entry already begun is withdrawn with dropEntry; if that fails, the archive
                // itself counts as failed.
                if (begun && !writer.dropEntry())
                    return false;
                continue;
            }
            if (!begun) {
                if (!writer.beginEntry(entry))
                    return false;
                begun = true;
            }
            if (!writer.writeData(piece.data.data(), piece.data.size()))
                return false;
            // crc32_combine joins CRCs computed separately, given the second part's length, so the
            // entry gets the CRC of the whole log without it being read twice.
            crc = crc32_combine(crc, piece.crc, z_off_t(piece.length));
            // Bytes actually read, which can be fewer than the listed size if the log shrank.
            length += piece.length;
            compressed += piece.data.size();
        }
        if (error)
            return leaveOut(source, error, result);
        if (!writer.endEntry(crc, length, compressed))
            return false;
        ++result.entriesWritten;
        return true;
    }

    static bool leaveOut(const LogSource& source, int error, PipelineResult& result)
    {
        result.leftOut.append({ QFile::decodeName(QByteArray::fromStdString(source.path)),
                                ErrnoText(error) });
        // Always true: a left-out log never stops the archive.
        return true;
    }

    void work()
    {
        z_stream stream {};
        // Raw deflate (negative window bits, no zlib header or trailer), as a ZIP entry stores it.
        // Each worker keeps one stream and resets it for every piece.
        const bool zlibReady = deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8,
                                            Z_DEFAULT_STRATEGY) == Z_OK;
        std::vector<char> input;
        for (;;) {
            // Indices are claimed in increasing order, so the piece the writer waits for is
            // claimed before any later one.
            const std::size_t index = next_.fetch_add(1);
            if (index >= pieces_.size())
                break;
            {
                std::unique_lock lock(mutex_);
                // For example, with consumed_ at 10, pieces up to 41 may run and piece 42 waits.
                space_.wait(lock, [&] { return stop_ || index < consumed_ + kPiecesAhead; });
                // After stop, the claimed piece is abandoned; the writer has finished and never
                // reads its slot.
                if (stop_)
                    break;
            }
            // Starts as ENOMEM, so that if deflateInit2 failed, every piece of this worker is
            // reported as out of memory.
            Deflated out { {}, 0, 0, ENOMEM, false };
            // A thread's entry: a piece that cannot be compressed (memory) leaves its log out
            // with a reason, it never ends the program.
            try {
                if (zlibReady)
                    out = deflatePiece(stream, pieces_[index], input);
            } catch (const std::bad_alloc&) {
                out = Deflated { {}, 0, 0, ENOMEM, false };
            } catch (...) {
                out = Deflated { {}, 0, 0, EIO, false };
            }
            // Counted whether or not the piece succeeded, so the descriptor is closed after the
            // log's last piece either way.
            finishPiece(pieces_[index]);
            {
                std::lock_guard lock(mutex_);
                out.ready = true;
                // Stored under the mutex so that take() sees ready and the data together.
                results_[index] = std::move(out);
            }
            ready_.notify_all();
        }
        if (zlibReady)
            deflateEnd(&stream);
    }

    Deflated deflatePiece(z_stream& stream, const Piece& piece, std::vector<char>& input)
    {
        Deflated out;
        OpenLog& open = open_[piece.log];
        std::call_once(open.once, [&] { open.error = OpenForReading(logs_[piece.log].path, open.fd); });
        // After a read error on an earlier piece, or a cancel, the log is not read further; the
        // piece reports ECANCELED unless the open itself failed.
        if (open.error || open.failed || cancel_) {
            out.error = open.error ? open.error : ECANCELED;
            return out;
        }

        input.resize(std::size_t(piece.length));
        std::size_t have = 0;
        // pread uses no shared file position, so several workers can read different pieces through
        // one descriptor at once.
        while (have < input.size()) {
            const ssize_t n = ::pread(open.fd, input.data() + have, input.size() - have,
                                      off_t(piece.offset + have));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                out.error = errno;
                open.failed = true;
                return out;
            }
            if (n == 0)
                break; // shorter than when listed
            have += std::size_t(n);
        }

        out.length = have;
        out.crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(input.data()), uInt(have));
        deflateReset(&stream);
        // deflateBound plus room for the sync-flush marker; the loop below doubles the buffer if
        // it is still too small.
        out.data.resize(deflateBound(&stream, uLong(have)) + 16);
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(have);
        // Z_SYNC_FLUSH ends a middle piece on a byte boundary without marking a final block; only
        // the last piece closes the stream.
        const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
        std::size_t produced = 0;
        for (;;) {
            stream.next_out = reinterpret_cast<Bytef*>(out.data.data() + produced);
            stream.avail_out = uInt(out.data.size() - produced);
            const int rc = deflate(&stream, flush);
            produced = out.data.size() - stream.avail_out;
            if (rc == Z_STREAM_ERROR) {
                out.error = EIO;
                return out;
            }
            // A middle piece is done once all input is consumed and output room is left, meaning
            // deflate had nothing more to emit; the last piece is done at Z_STREAM_END.
            const bool done = piece.last ? rc == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out > 0);
            if (done)
                break;
            out.data.resize(out.data.size() * 2);
        }
        // Trims the buffer to the bytes deflate actually produced.
        out.data.resize(produced);
        return out;
    }

    void finishPiece(const Piece& piece)
    {
        OpenLog& open = open_[piece.log];
        // The atomic decrement lets exactly one worker see zero and close the descriptor.
        if (--open.piecesLeft == 0 && open.fd >= 0) {
            ::close(open.fd);
            open.fd = -1;
        }
    }

    const std::vector<LogSource>& logs_;
    const std::atomic<bool>& cancel_;
    std::unique_ptr<OpenLog[]> open_;
    std::vector<Piece> pieces_;
    std::vector<std::size_t> firstPiece_;
    std::vector<Deflated> results_;
    std::vector<std::thread> threads_;
    // The next piece index to claim; it can run past pieces_.size(), which ends the worker.
    std::atomic<std::size_t> next_ { 0 };
    std::mutex mutex_;
    std::condition_variable space_;
    std::condition_variable ready_;
    // Slots the writer has taken; guarded by mutex_ and read by workers to bound how far ahead
    // they run.
    std::size_t consumed_ = 0;
    bool stop_ = false;
};

} // namespace

PipelineResult WriteEntries(ZipWriter& writer, const std::vector<LogSource>& logs, int workers,
                            const std::atomic<bool>& cancel,
                            const std::function<void(int, int)>& progress)
{
    Pipeline pipeline(logs, cancel);
    // At least one worker, because the writer waits on every piece.
    pipeline.startWorkers(std::max(1, workers));
    PipelineResult result;
    try {
        result = pipeline.write(writer, progress);
    } catch (...) {
        // The workers are joined whatever happens; the caller reports the failure.
        pipeline.stopWorkers();
        throw;
    }
    pipeline.stopWorkers();
    return result;
}

} // namespace LogArchive
