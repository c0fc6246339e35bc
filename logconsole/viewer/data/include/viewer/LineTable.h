#pragma once
// Where each line of a log starts in the file and the scanner state at its end, kept compact:
// runs of lines with 32-bit offsets from the run's first line (64-bit only in a run that spans
// more than 4 GiB) and one byte of state, about five bytes a line. Runs are added whole, so a
// growing table never copies what it holds already.

#include <QtGlobal>

#include <vector>

// Consecutive lines: their starts, ascending, and their end states.
class LineStarts {
public:
    void push(qint64 start, quint8 endState)
    {
        // Ascending starts, a run at a time: the 32-bit form nearly always fits.
        const quint64 rel = quint64(start - base_);
        if (wide_.empty() && !states_.empty() && rel <= 0xFFFFFFFFu) {
            rel_.push_back(quint32(rel));
            states_.push_back(endState);
        } else {
            pushSlow(start, endState);
        }
    }
    void reserve(qsizetype lines);
    void append(const LineStarts& other);
    void dropFront();  // the first line goes
    void shrinkToFit();

    qsizetype size() const { return qsizetype(states_.size()); }
    bool empty() const { return states_.empty(); }
    qint64 start(qsizetype i) const { return wide_.empty() ? base_ + rel_[size_t(i)] : wide_[size_t(i)]; }
    quint8 endState(qsizetype i) const { return states_[size_t(i)]; }
    void setEndState(qsizetype i, quint8 state) { states_[size_t(i)] = state; }
    const std::vector<quint8>& endStates() const { return states_; }

private:
    void pushSlow(qint64 start, quint8 endState);
    qint64 base_ = 0;
    std::vector<quint32> rel_;   // start - base_
    std::vector<qint64> wide_;   // the starts themselves, once one is too far from base_
    std::vector<quint8> states_;
};

// The lines of a file, run after run.
class LineTable {
public:
    qsizetype size() const { return count_; }
    bool empty() const { return count_ == 0; }
    qint64 start(qsizetype k) const;
    quint8 endState(qsizetype k) const;
    void setEndState(qsizetype k, quint8 state);
    qint64 lastStart() const { return runs_.back().start(runs_.back().size() - 1); }
    quint8 lastEndState() const { return runs_.back().endState(runs_.back().size() - 1); }

    void append(LineStarts&& run);
    void clear();
    // The end states of lines [0, count) into out, in order.
    void copyEndStates(qsizetype count, quint8* out) const;

private:
    struct At {
        size_t run;
        qsizetype offset;
    };
    At locate(qsizetype k) const;

    std::vector<LineStarts> runs_;
    std::vector<qsizetype> firsts_;  // number of each run's first line
    qsizetype count_ = 0;
};
