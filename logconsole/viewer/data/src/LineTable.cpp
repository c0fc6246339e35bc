/*
 * Stores each line's byte offset and a one-byte end state, split into runs. A LineStarts run keeps
 * its offsets as 32-bit values relative to the run's first start until one falls outside that
 * range, and then converts the whole run to absolute 64-bit starts. LineTable keeps the runs in
 * order, together with the global index of each run's first line, so a line number is mapped to
 * its run by a binary search over those indexes.
 */
#include "viewer/LineTable.h"

#include <algorithm>
#include <limits>

namespace {
// Runs shorter than this are joined to the one before: follow mode adds lines a few at a time.
constexpr qsizetype JoinBelow = 1 << 16;
}  // namespace

void LineStarts::pushSlow(qint64 start, quint8 endState)
{
    if (states_.empty()) base_ = start;
    const qint64 rel = start - base_;
    if (!wide_.empty()) {
        wide_.push_back(start);
    } else if (rel >= 0 && rel <= qint64(std::numeric_limits<quint32>::max())) {
        rel_.push_back(quint32(rel));
    } else {
        // Conversion: every relative start so far becomes absolute, then rel_ is released. Because
        // wide_ is now non-empty, every later push in this run takes the first branch.
        wide_.reserve(rel_.size() + 1);
        for (quint32 r : rel_) wide_.push_back(base_ + r);
        wide_.push_back(start);
        rel_ = {};
    }
    states_.push_back(endState);
}

void LineStarts::append(const LineStarts& other)
{
    for (qsizetype i = 0; i < other.size(); ++i) push(other.start(i), other.endState(i));
}

void LineStarts::dropFront()
{
    if (states_.empty()) return;
    LineStarts rest;
    // Rebuilds the run from its second line onward rather than erasing in place.
    for (qsizetype i = 1; i < size(); ++i) rest.push(start(i), endState(i));
    *this = std::move(rest);
}

void LineStarts::reserve(qsizetype lines)
{
    rel_.reserve(size_t(lines));
    states_.reserve(size_t(lines));
}

void LineStarts::shrinkToFit()
{
    // A copy only when much is left unused.
    auto trim = [](auto& v) {
        if (v.capacity() > v.size() + v.size() / 4) v.shrink_to_fit();
    };
    trim(rel_);
    trim(wide_);
    trim(states_);
}

LineTable::At LineTable::locate(qsizetype k) const
{
    // Example: firsts_ {0, 100, 250} and k = 120. upper_bound stops at 250, so r = 1 and the
    // offset is 20. k must lie in [0, count_).
    const auto it = std::upper_bound(firsts_.begin(), firsts_.end(), k);
    const size_t r = size_t(it - firsts_.begin()) - 1;
    return {r, k - firsts_[r]};
}

qint64 LineTable::start(qsizetype k) const
{
    const At at = locate(k);
    return runs_[at.run].start(at.offset);
}

quint8 LineTable::endState(qsizetype k) const
{
    const At at = locate(k);
    return runs_[at.run].endState(at.offset);
}

void LineTable::setEndState(qsizetype k, quint8 state)
{
    const At at = locate(k);
    runs_[at.run].setEndState(at.offset, state);
}

void LineTable::append(LineStarts&& run)
{
    if (run.empty()) return;
    const qsizetype added = run.size();
    // Small batches are merged into a small last run, so follow mode does not create one run per
    // handful of lines. A large batch gets its own run and is trimmed first.
    if (!runs_.empty() && runs_.back().size() < JoinBelow && added < JoinBelow) {
        runs_.back().append(run);
    } else {
        run.shrinkToFit();
        firsts_.push_back(count_);
        runs_.push_back(std::move(run));
    }
    count_ += added;
}

void LineTable::clear()
{
    runs_ = {};
    firsts_ = {};
    count_ = 0;
}

void LineTable::copyEndStates(qsizetype count, quint8* out) const
{
    for (const LineStarts& run : runs_) {
        const qsizetype n = std::min(count, run.size());
        // Stops after count entries, or when the runs are exhausted. out must have room for count
        // bytes.
        if (n <= 0) return;
        std::copy(run.endStates().begin(), run.endStates().begin() + n, out);
        out += n;
        count -= n;
    }
}
