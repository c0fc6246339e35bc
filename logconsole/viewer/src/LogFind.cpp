/*
 * Finds the next or the previous occurrence of a plain text in the log. FindInLine tests one line,
 * beginning at the query's start column when the line is the start line, and honours case and
 * whole-word options. findIn applies it across a LineSnapshot. Going down, it stops at the first
 * hit. Going up, it walks the pieces from the last one back and keeps the last hit read within a
 * piece. FindInSnapshot narrows the walk to candidate lines through a byte finder built from the
 * text as a non-regex query; the Plain variant tests every line.
 */
#include "viewer/LogFind.h"

#include "viewer/ByteSearch.h"
#include "viewer/LineMatching.h"
#include "viewer/LineSnapshot.h"

namespace {
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
}  // namespace

// Returns the hit's column, or -1; an empty text never hits. Only the start line is limited by
// q.from.column: downwards the search begins there, upwards a hit must end at or before it.
qsizetype FindInLine(QStringView l, qsizetype lineIndex, const FindQuery& q)
{
    const qsizetype n = q.text.size();
    if (n == 0) return -1;
    auto wordOk = [&](qsizetype at) {
        if (!q.wholeWord) return true;
        const qsizetype end = at + n;
        return (at == 0 || !isWordChar(l[at - 1])) && (end >= l.size() || !isWordChar(l[end]));
    };
    const bool onStartLine = lineIndex == q.from.line.value;
    if (!q.upwards) {
        qsizetype at = onStartLine ? q.from.column : 0;
        while ((at = l.indexOf(q.text, at, q.cs)) >= 0) {
            if (wordOk(at)) return at;
            ++at;
        }
        return -1;
    }
    // The latest start that still ends by the limit: with limit 10 and a text of 2 characters,
    // `at` starts at 8. When the text is longer than the limit, `at` is negative and the loop does
    // not run.
    qsizetype at = (onStartLine ? std::min(q.from.column, l.size()) : l.size()) - n;
    while (at >= 0 && (at = l.lastIndexOf(q.text, at, q.cs)) >= 0) {
        if (wordOk(at)) return at;
        // Stepping back one column lets overlapping occurrences further left be tried.
        --at;
    }
    return -1;
}

namespace {
std::optional<TextPosition> findIn(const LineSnapshot& lines, const ByteFinder* finder, const FindQuery& q,
                                   const std::atomic<bool>& cancelled, const std::function<void(qint64)>& done)
{
    std::optional<TextPosition> hit;
    if (!q.upwards) {
        // The callback returns false once a hit is set, so the walk ends at the first hit in line
        // order.
        lines.forEachCandidate(finder, cancelled, [&](qsizetype line, const QString& text) {
            const qsizetype at = FindInLine(text, line, q);
            if (at >= 0) hit = TextPosition{LineIndex(line), at};
            return !hit;
        }, done);
        // A cancelled walk yields no result, even when it found a hit.
        return cancelled.load() ? std::nullopt : hit;
    }
    // Upwards: the pieces from the last one back, each read forwards keeping its last hit.
    qint64 work = 0;
    // Going back piece by piece, the first piece holding a hit ends the loop. Inside it, each
    // later hit overwrites the earlier one, so the hit nearest the end wins.
    for (size_t p = lines.pieceCount(); p-- > 0 && !hit;) {
        const bool whole = lines.forEachCandidateInPiece(p, finder, cancelled, [&](qsizetype line, const QString& text) {
            const qsizetype at = FindInLine(text, line, q);
            if (at >= 0) hit = TextPosition{LineIndex(line), at};
            return true;
        });
        if (!whole || cancelled.load()) return std::nullopt;
        // Progress is summed in the same measure as a forward walk, so it still ends at the
        // snapshot's work().
        work += lines.pieceWork(p);
        if (done) done(work);
    }
    return hit;
}
}  // namespace

std::optional<TextPosition> FindInSnapshot(const LineSnapshot& lines, const FindQuery& q,
                                           const std::atomic<bool>& cancelled,
                                           const std::function<void(qint64)>& done)
{
    // The find text is given as a plain, non-regex query, so the required bytes are those of the
    // literal text.
    const std::unique_ptr<ByteFinder> finder =
        RequiredBytesFinder(MatchQuery{q.text, false, q.cs, q.wholeWord}, lines.encoding());
    return findIn(lines, finder.get(), q, cancelled, done);
}

std::optional<TextPosition> FindInSnapshotPlain(const LineSnapshot& lines, const FindQuery& q,
                                                const std::atomic<bool>& cancelled,
                                                const std::function<void(qint64)>& done)
{
    return findIn(lines, nullptr, q, cancelled, done);
}
