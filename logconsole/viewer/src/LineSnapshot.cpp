#include "viewer/LineSnapshot.h"

#include "viewer/ByteSearch.h"
#include "viewer/LogDocument.h"
#include "viewer/LogFile.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
// Lines per piece: a backwards walk reads at most this many lines past a hit.
constexpr qsizetype PieceLines = 8192;
constexpr qint64 ReadBytes = 1 << 20;
}  // namespace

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

qint64 LineSnapshot::pieceWork(size_t piece) const
{
    const Piece& p = pieces_[piece];
    if (!p.isEdited) return p.to.value - p.from.value;
    qint64 n = 0;
    for (const QString& t : p.edited) n += t.size();
    return n;
}

bool LineSnapshot::forEachInPiece(size_t piece, const std::atomic<bool>& cancelled, const OnLine& onLine) const
{
    const Piece& p = pieces_[piece];
    if (p.isEdited) {
        for (qsizetype i = 0; i < p.count; ++i) {
            if (cancelled.load()) return false;
            if (!onLine(p.first + i, p.edited[size_t(i)])) return false;
        }
        return true;
    }
    LineSplitter splitter(p.from, encoding_);
    LineDecoder decoder(encoding_);
    QString text;
    qsizetype line = p.first;
    const qsizetype end = p.first + p.count;
    bool go = true;
    auto take = [&](FileOffset, QByteArrayView bytes) {
        if (!go || line >= end) return;
        decoder.decode(bytes, &text);
        go = onLine(line++, text);
    };
    QByteArray block(qsizetype(std::clamp<qint64>(p.to.value - p.from.value, 1, ReadBytes)), Qt::Uninitialized);
    for (qint64 at = p.from.value; at < p.to.value && go;) {
        if (cancelled.load()) return false;
        const qint64 got = file_->read(FileOffset(at), block.data(), std::min<qint64>(block.size(), p.to.value - at));
        if (got < 0) throw std::runtime_error("read error");
        if (got == 0) break;  // cut short meanwhile: the lines that are gone are left out
        splitter.feed(QByteArrayView(block.constData(), got), take);
        at += got;
    }
    if (go) splitter.finish(take);
    return go && !cancelled.load();
}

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
    qint64 work = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (!forEachCandidateInPiece(i, finder, cancelled, onLine)) return false;
        work += pieceWork(i);
        if (done) done(work);
    }
    return !cancelled.load();
}

bool LineSnapshot::forEachCandidateInPiece(size_t piece, const ByteFinder* finder, const std::atomic<bool>& cancelled,
                                           const OnLine& onLine) const
{
    const Piece& p = pieces_[piece];
    if (!finder || p.isEdited || codeUnitBytes(encoding_) != 1) return forEachInPiece(piece, cancelled, onLine);
    const BytePath path = finder->path();
    LineDecoder decoder(encoding_);
    QString text;
    qsizetype line = p.first;
    const qsizetype endLine = p.first + p.count;
    auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    QByteArray buffer;
    qsizetype filled = 0;
    qint64 at = p.from.value;
    for (bool last = false; !last;) {
        if (cancelled.load()) return false;
        const qint64 want = std::min<qint64>(ReadBytes, p.to.value - at);
        if (buffer.size() < filled + want) buffer.resize(filled + qsizetype(want));
        const qint64 got = want > 0 ? file_->read(FileOffset(at), buffer.data() + filled, want) : 0;
        if (got < 0) throw std::runtime_error("read error");
        at += got;
        last = got == 0 || at >= p.to.value;  // cut short meanwhile: the lines that are gone are left out
        // A NUL ends the text, as it does for the splitter.
        if (const void* nul = std::memchr(buffer.constData() + filled, 0, size_t(got))) {
            filled = static_cast<const char*>(nul) - buffer.constData();
            last = true;
        } else {
            filled += qsizetype(got);
        }
        const char* const begin = buffer.constData();
        const char* const limit = begin + filled;
        // Whole lines only; a CR at the very end waits to see whether a LF follows.
        const char* cut = limit;
        if (!last) {
            cut = nullptr;
            for (const char* q = limit; q > begin; --q) {
                if (q[-1] == '\n' || (q[-1] == '\r' && q < limit)) {
                    cut = q;
                    break;
                }
            }
            if (!cut) continue;  // a line longer than a read: read on into the same buffer
        }
        const char* counted = begin;  // where `line` starts
        for (qsizetype hit = finder->find(begin, cut - begin); hit >= 0;) {
            const char* start = begin + hit;
            while (start > counted && !isBreak(start[-1])) --start;
            line += CountLineBreaks(counted, start, limit, path);
            if (line >= endLine) return !cancelled.load();
            const char* end = begin + hit;
            while (end < cut && !isBreak(*end)) ++end;
            decoder.decode(QByteArrayView(start, end - start), &text);
            if (!onLine(line, text)) return false;
            const char* next = end;
            if (next < cut) next += (*next == '\r' && next + 1 < limit && next[1] == '\n') ? 2 : 1;
            if (next > cut) next = cut;
            ++line;
            counted = next;
            if (cancelled.load()) return false;
            hit = next < cut ? finder->find(begin, cut - begin, next - begin) : -1;
        }
        if (last) break;
        line += CountLineBreaks(counted, cut, limit, path);
        const qsizetype rest = limit - cut;
        std::memmove(buffer.data(), cut, size_t(rest));
        filled = rest;
    }
    return !cancelled.load();
}
