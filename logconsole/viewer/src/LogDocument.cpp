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

void LogDocument::setDecoded(DecodedLog log)
{
    clear();
    base_ = std::move(log);
    const qsizetype n = qsizetype(base_.starts.size());
    lines_.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype start = base_.starts[size_t(i)];
        const qsizetype end = i + 1 < n ? base_.starts[size_t(i + 1)] : base_.text.size();
        lines_.push_back({quint64(start), 0, end - start});
        longest_ = std::max(longest_, end - start);
    }
    // The offsets now live in lines_; drop the copy.
    base_.starts = {};
    states_.assign(size_t(n) + 1, UnknownState);
    states_[0] = ScanState().pack();
    recomputeStates(LineIndex(0), LineIndex(n));
}

QStringView LogDocument::line(LineIndex i) const
{
    const LineRef& r = lines_[size_t(i.value)];
    if (r.owned) return edited_[size_t(r.start)];
    return QStringView(base_.text).sliced(qsizetype(r.start), r.length);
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

void LogDocument::replaceLine(LineIndex i, const QString& text)
{
    LineRef& r = lines_[size_t(i.value)];
    if (r.owned) {
        edited_[size_t(r.start)] = text;
    } else {
        r.start = quint64(edited_.size());
        r.owned = 1;
        edited_.push_back(text);
    }
    r.length = text.size();
    longest_ = std::max(longest_, r.length);
    recomputeStates(i, i);
}

void LogDocument::insertLines(LineIndex at, const QStringList& texts)
{
    if (texts.isEmpty()) return;
    std::vector<LineRef> refs;
    refs.reserve(size_t(texts.size()));
    for (const QString& t : texts) {
        refs.push_back({quint64(edited_.size()), 1, t.size()});
        edited_.push_back(t);
        longest_ = std::max(longest_, t.size());
    }
    lines_.insert(lines_.begin() + at.value, refs.begin(), refs.end());
    states_.insert(states_.begin() + at.value + 1, size_t(texts.size()), UnknownState);
    recomputeStates(at, LineIndex(at.value + texts.size() - 1));
}

void LogDocument::removeLines(LineIndex first, qsizetype count)
{
    count = std::min(count, lineCount() - first.value);
    if (count <= 0) return;
    lines_.erase(lines_.begin() + first.value, lines_.begin() + first.value + count);
    states_.erase(states_.begin() + first.value + 1, states_.begin() + first.value + 1 + count);
    if (first.value < lineCount()) recomputeStates(first, first);
}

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
