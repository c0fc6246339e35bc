/*
 * Captures a range of a LogDocument's lines as an immutable list of pieces that a worker can walk
 * while the document goes on changing. Each piece covers at most PieceLines lines of one line run.
 * Edited runs copy their text into the piece; file-backed runs keep only the byte range of their
 * lines and are read back through the captured file when walked. work_ totals the pieces' sizes,
 * counting characters for edited pieces and bytes for file pieces. The walkers report that same
 * measure cumulatively through done after each piece, so the last report of a full walk equals
 * work().
 */
#include "viewer/LineSnapshot.h"

#include "viewer/LineWalk.h"
#include "viewer/LogDocument.h"
#include "viewer/LogFile.h"

#include <QByteArray>

#include <algorithm>
#include <stdexcept>

namespace {
// Lines per piece: a backwards walk reads at most this many lines past a hit.
constexpr qsizetype PieceLines = 8192;
// Passed as blockBytes to every file-backed stretch.
constexpr qint64 ReadBytes = 1 << 20;
}  // namespace

// from and to are clamped to [0, lineCount] with to never below from, so a range outside the
// document yields an empty snapshot. Each run is intersected with [from, to); a run outside it
// gives a >= b and adds no piece.
std::shared_ptr<const LineSnapshot> LineSnapshot::take(const LogDocument& doc, qsizetype from, qsizetype to)
{
    auto s = std::make_shared<LineSnapshot>();
    from = std::clamp<qsizetype>(from, 0, doc.lineCount());
    to = std::clamp<qsizetype>(to, from, doc.lineCount());
    s->file_ = doc.file();
    s->encoding_ = doc.encoding();
    s->first_ = from;
    s->end_ = to;
    for (const LogDocument::LineRun& run : doc.lineRuns()) {
        const qsizetype a = std::max(from, run.firstLine);
        const qsizetype b = std::min(to, run.firstLine + run.count);
        // For example, a file run of 20000 lines inside the range yields pieces of 8192, 8192 and
        // 3616 lines.
        for (qsizetype at = a; at < b; at += PieceLines) {
            Piece p;
            p.first = at;
            p.count = std::min(PieceLines, b - at);
            p.isEdited = run.edited;
            if (run.edited) {
                p.edited.reserve(size_t(p.count));
                for (qsizetype i = 0; i < p.count; ++i) {
                    p.edited.push_back(doc.line(LineIndex(at + i)));
                    s->work_ += p.edited.back().size();
                }
            } else {
                // k is the piece's first line counted in the file. fileLineStart(k + count) is the
                // start of the line after the piece, so [from, to) spans the piece's bytes
                // including their line breaks.
                const qsizetype k = run.fileLine + (at - run.firstLine);
                p.from = doc.fileLineStart(k);
                p.to = doc.fileLineStart(k + p.count);
                s->work_ += p.to.value - p.from.value;
            }
            s->pieces_.push_back(std::move(p));
        }
    }
    return s;
}

// Counts the piece the same way take counted it into work_, so the running sums passed to done end
// at work().
qint64 LineSnapshot::pieceWork(size_t piece) const
{
    const Piece& p = pieces_[piece];
    if (!p.isEdited) return p.to.value - p.from.value;
    qint64 n = 0;
    for (const QString& t : p.edited) n += t.size();
    return n;
}

LineStretch LineSnapshot::stretchOf(const Piece& p) const
{
    LineStretch s;
    // Reads go to the file captured at take time, not to the document, which may have changed
    // since.
    s.read = [file = file_](qint64 at, char* into, qint64 n) { return file->read(FileOffset(at), into, n); };
    s.encoding = encoding_;
    s.from = p.from.value;
    s.to = p.to.value;
    s.firstLine = p.first;
    s.count = p.count;
    s.blockBytes = ReadBytes;
    return s;
}

// Checks the cancel flag before each line and returns false as soon as it is set or onLine returns
// false.
bool LineSnapshot::forEachEdited(const Piece& p, const std::atomic<bool>& cancelled, const OnLine& onLine) const
{
    for (qsizetype i = 0; i < p.count; ++i) {
        if (cancelled.load()) return false;
        if (!onLine(p.first + i, p.edited[size_t(i)])) return false;
    }
    return true;
}

bool LineSnapshot::forEachInPiece(size_t piece, const std::atomic<bool>& cancelled, const OnLine& onLine) const
{
    const Piece& p = pieces_[piece];
    if (p.isEdited) return forEachEdited(p, cancelled, onLine);
    return ForEachLineOf(stretchOf(p), cancelled, onLine);
}

// After each completed piece, done receives the running total. Returns false when a piece stops
// early; otherwise true unless a cancel arrived after the last piece.
bool LineSnapshot::forEach(const std::atomic<bool>& cancelled, const OnLine& onLine,
                           const std::function<void(qint64)>& done) const
{
    qint64 work = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (!forEachInPiece(i, cancelled, onLine)) return false;
        work += pieceWork(i);
        if (done) done(work);
    }
    return !cancelled.load();
}

bool LineSnapshot::forEachCandidate(const ByteFinder* finder, const std::atomic<bool>& cancelled,
                                    const OnLine& onLine, const std::function<void(qint64)>& done) const
{
    // Every file-backed stretch is given this buffer rather than one of its own.
    QByteArray scratch;  // one buffer for every piece
    qint64 work = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        bool whole;
        if (p.isEdited) {
            whole = forEachEdited(p, cancelled, onLine);
        } else {
            LineStretch s = stretchOf(p);
            s.scratch = &scratch;
            whole = ForEachCandidateLineOf(s, finder, cancelled, onLine);
        }
        if (!whole) return false;
        work += pieceWork(i);
        if (done) done(work);
    }
    return !cancelled.load();
}

// Walks one piece without progress reports. Upward find uses it to visit the pieces from the last
// one back.
bool LineSnapshot::forEachCandidateInPiece(size_t piece, const ByteFinder* finder, const std::atomic<bool>& cancelled,
                                           const OnLine& onLine) const
{
    const Piece& p = pieces_[piece];
    if (p.isEdited) return forEachEdited(p, cancelled, onLine);
    return ForEachCandidateLineOf(stretchOf(p), finder, cancelled, onLine);
}
