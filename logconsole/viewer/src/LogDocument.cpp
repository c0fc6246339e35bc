/*
 * Holds the log's lines and the scanner state at the start of each line. Unedited lines are spans
 * into the decoded text base_. Edited or inserted lines live in edited_ and are marked by a
 * negative start, -1 - index. states_ has one entry more than lines_: entry i is the packed state
 * at the start of line i, and entry 0 is the default state. Every change calls recomputeStates, so
 * that the start states of the following lines follow the new text.
 */
#include "viewer/LogDocument.h"

#include <QStringList>

#include <algorithm>

namespace {
// Marks a line-start state that is not known yet, so that recomputing never stops on it.
constexpr quint8 UnknownState = 0xFF;
}

LogDocument::LogDocument(const LogScanner* scanner) : scanner_(scanner)
{
    states_.push_back(ScanState().pack());
}

// Marks every state but the first unknown, so the recomputation cannot stop early on a value from
// the previous scanner and runs to the last line.
void LogDocument::setScanner(const LogScanner* scanner)
{
    scanner_ = scanner;
    std::fill(states_.begin() + 1, states_.end(), UnknownState);
    recomputeStates(LineIndex(0), LineIndex(lineCount()));
}

void LogDocument::clear()
{
    base_ = DecodedLog();
    edited_ = {};
    lines_ = {};
    states_.assign(1, ScanState().pack());
    longest_ = 0;
}

// lines_ takes over base_.lines; base_ keeps the text that the spans point into.
void LogDocument::setDecoded(DecodedLog log)
{
    clear();
    base_ = std::move(log);
    lines_ = std::move(base_.lines);
    for (const LineSpan& l : lines_) longest_ = std::max(longest_, l.length);
    states_.assign(lines_.size() + 1, UnknownState);
    states_[0] = ScanState().pack();
    recomputeStates(LineIndex(0), LineIndex(lineCount()));
}

// A negative start selects an owned line: start -1 is edited_[0], -2 is edited_[1].
QStringView LogDocument::line(LineIndex i) const
{
    const LineSpan& l = lines_[size_t(i.value)];
    if (owned(l)) return edited_[size_t(-1 - l.start)];
    return QStringView(base_.text).sliced(l.start, l.length);
}

ScanState LogDocument::stateAtStart(LineIndex i) const
{
    return ScanState::unpack(states_[size_t(i.value)]);
}

void LogDocument::recomputeStates(LineIndex from, LineIndex lastChanged)
{
    // Lines after the changed ones are unchanged, so once a line's start state comes out as it
    // was before, every later state is still right.
    ScanState st = stateAtStart(from);
    for (qsizetype i = from.value; i < lineCount(); ++i) {
        st = scanner_->endState(line(LineIndex(i)), st);
        const quint8 packed = st.pack();
        if (i >= lastChanged.value && states_[size_t(i) + 1] == packed) break;
        states_[size_t(i) + 1] = packed;
    }
}

// An owned line is overwritten in place. A base line becomes owned by appending to edited_, so
// earlier entries never move and the negative starts already stored stay valid.
void LogDocument::replaceLine(LineIndex i, const QString& text)
{
    LineSpan& l = lines_[size_t(i.value)];
    if (owned(l)) {
        edited_[size_t(-1 - l.start)] = text;
    } else {
        l.start = -1 - qsizetype(edited_.size());
        edited_.push_back(text);
    }
    l.length = text.size();
    longest_ = std::max(longest_, l.length);
    recomputeStates(i, i);
}

void LogDocument::insertLines(LineIndex at, const QStringList& texts)
{
    if (texts.isEmpty()) return;
    std::vector<LineSpan> added;
    added.reserve(size_t(texts.size()));
    for (const QString& t : texts) {
        added.push_back({-1 - qsizetype(edited_.size()), t.size()});
        edited_.push_back(t);
        longest_ = std::max(longest_, t.size());
    }
    lines_.insert(lines_.begin() + at.value, added.begin(), added.end());
    // The start states after `at` shift by the number of inserted lines, and the new entries start
    // unknown. Recomputation may stop early only from the last inserted line on.
    states_.insert(states_.begin() + at.value + 1, size_t(texts.size()), UnknownState);
    recomputeStates(at, LineIndex(at.value + texts.size() - 1));
}

// count is cut to the lines that exist from `first`, and nothing happens for zero or less. The
// line that followed the removed ones now sits at `first`, and its start state is recomputed from
// there, unless the removal reached the end.
void LogDocument::removeLines(LineIndex first, qsizetype count)
{
    count = std::min(count, lineCount() - first.value);
    if (count <= 0) return;
    lines_.erase(lines_.begin() + first.value, lines_.begin() + first.value + count);
    states_.erase(states_.begin() + first.value + 1, states_.begin() + first.value + 1 + count);
    if (first.value < lineCount()) recomputeStates(first, first);
}

// The ends may come in either order, and columns beyond a line's length are cut to it. Lines are
// joined with '\n': (0,2) to (1,1) over "abc" and "de" gives "c\nd".
QString LogDocument::textBetween(TextPosition from, TextPosition to) const
{
    if (to < from) std::swap(from, to);
    if (lineCount() == 0) return {};
    QString out;
    for (qsizetype i = from.line.value; i <= to.line.value && i < lineCount(); ++i) {
        const QStringView l = line(LineIndex(i));
        const qsizetype a = i == from.line.value ? std::min(from.column, l.size()) : 0;
        const qsizetype b = i == to.line.value ? std::min(to.column, l.size()) : l.size();
        if (i != from.line.value) out += u'\n';
        if (b > a) out += l.sliced(a, b - a);
    }
    return out;
}
