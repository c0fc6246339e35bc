/*
 * Walks the lines of one byte range of a log. Each line is decoded and passed with its line number
 * to a callback, until the requested count is reached, the callback returns false, or the walk is
 * cancelled. ForEachLineOf splits and decodes every line. For one-byte encodings with a finder,
 * ForEachCandidateLineOf reads into a buffer of whole lines and searches it for hits. It decodes
 * only the lines that hold a hit, and counts the breaks in between so that line numbers stay
 * right. Both throw on a read error and return false when stopped early.
 */
#include "viewer/LineWalk.h"

#include "viewer/ByteSearch.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <stdexcept>

bool ForEachLineOf(const LineStretch& s, const std::atomic<bool>& cancelled, const OnStretchLine& onLine)
{
    LineSplitter splitter(FileOffset(s.from), s.encoding);
    LineDecoder decoder(s.encoding);
    QString text;
    qsizetype line = s.firstLine;
    const qsizetype end = s.firstLine + s.count;
    bool go = true;
    auto take = [&](FileOffset, QByteArrayView bytes) {
        if (!go || line >= end) return;
        decoder.decode(bytes, &text);
        go = onLine(line++, text);
    };
    // The block is the range length capped at blockBytes, and is at least one byte, so an empty or
    // inverted range still gets a valid buffer.
    QByteArray block(qsizetype(std::clamp<qint64>(s.to - s.from, 1, std::max<qint64>(s.blockBytes, 1))), Qt::Uninitialized);
    for (qint64 at = s.from; at < s.to && go;) {
        if (cancelled.load()) return false;
        const qint64 got = s.read(at, block.data(), std::min<qint64>(block.size(), s.to - at));
        if (got < 0) throw std::runtime_error("read error");
        if (got == 0) break;  // cut short meanwhile: the lines that are gone are left out
        splitter.feed(QByteArrayView(block.constData(), got), take);
        at += got;
    }
    // Hands over the last line, which has no break after it.
    if (go) splitter.finish(take);
    return go && !cancelled.load();
}

bool ForEachCandidateLineOf(const LineStretch& s, const ByteFinder* finder, const std::atomic<bool>& cancelled,
                            const OnStretchLine& onLine)
{
    // Two-byte encodings, or no finder, fall back to decoding every line.
    if (!finder || codeUnitBytes(s.encoding) != 1) return ForEachLineOf(s, cancelled, onLine);
    const BytePath path = finder->path();
    LineDecoder decoder(s.encoding);
    QString text;
    qsizetype line = s.firstLine;
    const qsizetype endLine = s.firstLine + s.count;
    auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    QByteArray own;
    // A caller-supplied scratch buffer keeps its capacity across calls.
    QByteArray& buffer = s.scratch ? *s.scratch : own;
    qsizetype filled = 0;
    qint64 at = s.from;
    for (bool last = false; !last;) {
        if (cancelled.load()) return false;
        const qint64 want = std::min<qint64>(std::max<qint64>(s.blockBytes, 1), s.to - at);
        if (buffer.size() < filled + want) buffer.resize(filled + qsizetype(want));
        const qint64 got = want > 0 ? s.read(at, buffer.data() + filled, want) : 0;
        if (got < 0) throw std::runtime_error("read error");
        at += got;
        last = got == 0 || at >= s.to;  // cut short meanwhile: the lines that are gone are left out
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
            if (!cut) continue;  // a line longer than a block: read on into the same buffer
        }
        const char* counted = begin;  // where `line` starts
        for (qsizetype hit = finder->find(begin, cut - begin); hit >= 0;) {
            const char* start = begin + hit;
            while (start > counted && !isBreak(start[-1])) --start;
            // Advances line by the breaks between the last numbered position and this hit's line.
            line += CountLineBreaks(counted, start, limit, path);
            // Hits past the requested count end the walk as a success.
            if (line >= endLine) return !cancelled.load();
            const char* end = begin + hit;
            while (end < cut && !isBreak(*end)) ++end;
            decoder.decode(QByteArrayView(start, end - start), &text);
            if (!onLine(line, text)) return false;
            const char* next = end;
            // Steps over the break: two bytes for CR LF, otherwise one, and never past cut.
            if (next < cut) next += (*next == '\r' && next + 1 < limit && next[1] == '\n') ? 2 : 1;
            if (next > cut) next = cut;
            ++line;
            counted = next;
            if (cancelled.load()) return false;
            // The search resumes at the next line, so a line with several hits is reported once.
            hit = next < cut ? finder->find(begin, cut - begin, next - begin) : -1;
        }
        if (last) break;
        // Lines after the last hit are only counted. The unfinished tail then moves to the
        // buffer's front, and the next read appends to it.
        line += CountLineBreaks(counted, cut, limit, path);
        const qsizetype rest = limit - cut;
        std::memmove(buffer.data(), cut, size_t(rest));
        filled = rest;
    }
    return !cancelled.load();
}
