/*
 * Holds a log file's lines as a list of segments, each naming either a run of lines indexed in the
 * file or a run of edited texts, and keeps that list current as the file grows. open resets
 * everything and starts a LogIndexing pass on a worker thread, whose batches arrive in takeBatch.
 * takeBatch appends line starts to fileLines_, extends or adds a file segment and emits the
 * progress and line signals. While following, a watcher and a poll timer call checkFile, which
 * reopens a replaced, shrunk or rewritten file and otherwise indexes from where the last pass
 * ended.
 */
#include "viewer/LogDocument.h"

#include "viewer/LogFile.h"
#include "viewer/LogIndexing.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

namespace {
// Marks a line-start state that is not known yet, so that recomputing never stops on it.
constexpr quint8 UnknownState = 0xFF;
// How much the line cache holds before it starts again, in characters.
constexpr qsizetype CacheChars = 4 << 20;
// Lines read around a missing one, and the most bytes read for them at once.
constexpr qsizetype ReadBefore = 64;
// Together with ReadBefore this gives a window of up to 256 lines, from k-64 to k+191.
constexpr qsizetype ReadAfter = 192;
// When the window spans more bytes than this, readAround grows it from line k alone instead.
constexpr qint64 ReadBytes = 1 << 20;
// The longest byte-order mark.
constexpr qint64 MarkBytes = 3;
// Network shares send no change notices: the size is looked at this often as well.
constexpr int PollMs = 1000;
}  // namespace

// scanner_ is dereferenced by startPass and recomputeStates, so it must be set before open or any
// edit.
LogDocument::LogDocument(const LogScanner* scanner, QObject* parent) : QObject(parent), scanner_(scanner)
{
    reset();
}

LogDocument::~LogDocument() = default;

QString LogDocument::path() const { return file_ ? file_->path() : QString(); }

// Bumping generation_ first makes takeBatch drop any batch still queued from the old pass, and
// destroying indexing_ cancels that pass.
void LogDocument::reset()
{
    ++generation_;
    indexing_.reset();
    file_.reset();
    fileLines_.clear();
    encoding_ = LogEncoding::Ansi;
    textEnd_ = FileOffset();
    bytesRead_ = 0;
    lastLineOpen_ = endsAfterCr_ = endedAtNul_ = complete_ = false;
    segments_ = {};
    segmentStarts_ = {};
    edited_ = {};
    states_ = {};
    lineCount_ = 0;
    longest_ = 0;
    cache_.clear();
    cachedChars_ = 0;
    checkPending_ = false;
    deletedSaid_ = false;
    endSeen_ = EndSeen();
    // The watcher and timer stay while following; only the watched path goes, and open adds the
    // new one.
    if (watcher_) {
        const QStringList watched = watcher_->files();
        if (!watched.isEmpty()) watcher_->removePaths(watched);
    }
}

void LogDocument::clear() { reset(); }

// reset comes first, so a failed open leaves an empty document rather than the previous one; the
// sinks only see this first pass.
bool LogDocument::open(const QString& path, std::vector<std::shared_ptr<LineSink>> sinks, QString* error)
{
    reset();
    file_ = LogFile::open(path, error);
    if (!file_) return false;
    // watcher_ exists exactly while following_ is true, as setFollowing keeps them together.
    if (following_) watcher_->addPath(path);
    startPass(true, std::move(sinks));
    return true;
}

void LogDocument::setScanner(const LogScanner* scanner)
{
    scanner_ = scanner;
    // The states come from the indexing pass: read the file again with the new rules.
    if (file_) open(file_->path());
}

// The timer polls alongside the watcher, and both lead to checkFile.
void LogDocument::setFollowing(bool on)
{
    if (on == following_) return;
    following_ = on;
    if (on) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, &LogDocument::checkFile);
        poll_ = new QTimer(this);
        connect(poll_, &QTimer::timeout, this, &LogDocument::checkFile);
        poll_->start(PollMs);
        if (file_) watcher_->addPath(file_->path());
    } else {
        delete watcher_;
        delete poll_;
        watcher_ = nullptr;
        poll_ = nullptr;
    }
}

// With fromStart the request keeps a default start, so the pass detects the encoding itself.
// Otherwise it resumes where the last pass ended, using the saved encoding and end state.
void LogDocument::startPass(bool fromStart, std::vector<std::shared_ptr<LineSink>> sinks)
{
    LogIndexing::Request request{file_, *scanner_, {}, std::move(sinks), blockSize_};
    if (!fromStart) {
        IndexStart& s = request.start;
        s.encoding = encoding_;
        const qsizetype n = fileLines_.size();
        if (lastLineOpen_ && n > 0) {
            // The last line had no break: read it again with what came after it.
            s.offset = FileOffset(fileLines_.lastStart());
            s.state = n > 1 ? ScanState::unpack(fileLines_.endState(n - 2)) : ScanState();
            s.firstLine = n - 1;
        } else {
            s.offset = textEnd_;
            s.state = n > 0 ? ScanState::unpack(fileLines_.lastEndState()) : ScanState();
            // A previous read that ended on a CR makes a following LF complete that break instead
            // of making an empty line.
            s.skipLeadingLf = endsAfterCr_;
            s.firstLine = n;
        }
    }
    // The callback captures this number so that takeBatch can tell its batches from those of a
    // later pass.
    const quint64 generation = ++generation_;
    indexing_ = std::make_unique<LogIndexing>(std::move(request), this,
                                              [this, generation](std::shared_ptr<IndexBatch> batch) {
                                                  takeBatch(generation, std::move(batch));
                                              });
}

void LogDocument::takeBatch(quint64 generation, std::shared_ptr<IndexBatch> batch)
{
    if (generation != generation_) return;
    // A failure after a completed pass only stops this pass and keeps the lines. A failure on the
    // first pass clears the document.
    if (!batch->error.isEmpty()) {
        const bool grown = complete_;
        if (!grown) reset();
        indexing_.reset();
        emit indexingFailed(batch->error);
        return;
    }
    const bool grown = complete_;
    encoding_ = batch->encoding;
    bool changed = false;
    std::vector<LineStarts>& runs = batch->runs;
    std::erase_if(runs, [](const LineStarts& r) { return r.empty(); });
    // The first new run starts where the stored open line starts, so it is the same line read
    // again: only its end state and cached text change, and the duplicate start is dropped.
    if (!runs.empty() && !fileLines_.empty() && runs.front().start(0) == fileLines_.lastStart() && lastLineOpen_) {
        // The open last line read again: same line, more text.
        const qsizetype k = fileLines_.size() - 1;
        fileLines_.setEndState(k, runs.front().endState(0));
        cache_.remove(k);
        lastLineOpen_ = false;
        runs.front().dropFront();
        changed = true;
    }
    // States of the new lines, for the edited document's own list.
    std::vector<quint8> newStates;
    // Until the first edit states_ is empty and stateAtStart reads fileLines_ directly, so the new
    // end states are only gathered once it exists.
    if (!states_.empty())
        for (const LineStarts& r : runs) newStates.insert(newStates.end(), r.endStates().begin(), r.endStates().end());
    const qsizetype fileBefore = fileLines_.size();
    for (LineStarts& r : runs) fileLines_.append(std::move(r));
    const qsizetype added = fileLines_.size() - fileBefore;
    longest_ = std::max(longest_, batch->longest);
    // The last line's end moves with the text end: what it shows may change.
    if (textEnd_ != batch->textEnd && fileBefore > 0) cache_.remove(fileBefore - 1);
    textEnd_ = batch->textEnd;
    bytesRead_ = batch->bytesRead;
    const qsizetype docBefore = lineCount_;
    if (added > 0) {
        // Example: with segments {0,10,file} and fileBefore=10, five new lines give {0,15,file}.
        // If the last segment is edited or ends elsewhere, {10,5,file} is appended.
        if (!segments_.empty() && !segments_.back().edited
            && segments_.back().first + segments_.back().count == fileBefore) {
            segments_.back().count += added;
        } else {
            segments_.push_back({fileBefore, added, false});
        }
        lineCount_ += added;
        afterSegmentsChanged();
        if (!states_.empty()) {
            states_.insert(states_.end(), newStates.begin(), newStates.end());
            // The new states assumed the file's order, so they are checked again from the first
            // new line until one matches.
            recomputeStates(LineIndex(docBefore), LineIndex(docBefore));
        }
    }
    // The reread line's end state changed, so states are recomputed from the document's last line
    // before the new ones.
    if (changed && !states_.empty() && docBefore > 0) recomputeStates(LineIndex(docBefore - 1), LineIndex(docBefore - 1));
    if (batch->done) {
        lastLineOpen_ = batch->lastLineOpen;
        endsAfterCr_ = batch->endsAfterCr;
        endedAtNul_ = batch->endedAtNul;
        indexing_.reset();
        complete_ = true;
        // This snapshot is what rewrittenInPlace later compares against.
        endSeen_ = endNow();
    }
    // progress is used when the pass sets it, which is zero or more; otherwise bytesRead stands
    // in.
    emit indexingProgress(batch->progress >= 0 ? batch->progress : batch->bytesRead, batch->total);
    if (changed || (added > 0 && docBefore > 0)) emit linesChanged();
    // grown is true for lines from a pass started after a completed one, and false for the first
    // pass.
    if (added > 0) emit linesAdded(docBefore, added, grown);
    if (batch->done) {
        emit indexingFinished();
        if (checkPending_) {
            checkPending_ = false;
            // A check that came in while the pass ran is carried out now.
            checkFile();
        }
    }
}

// The order of the checks matters. A missing path is reported once and the lines are kept. A
// replaced, shrunk or same-size rewritten file is reopened. Growth past a NUL that ended the text
// is ignored, and other growth is read by a pass that resumes at the end.
void LogDocument::checkFile()
{
    if (!file_) return;
    if (indexing_) {
        checkPending_ = true;
        return;
    }
    switch (file_->checkPath()) {
    case LogFile::OnDisk::Missing:
        // The lines stay: the file is still open and they are still worth reading.
        if (!deletedSaid_) {
            deletedSaid_ = true;
            emit fileDeleted();
        }
        return;
    case LogFile::OnDisk::Replaced: {
        const QString p = file_->path();
        if (open(p)) emit reloaded();
        else emit fileDeleted();
        return;
    }
    case LogFile::OnDisk::Same: break;
    }
    const qint64 size = file_->size();
    // A failed fstat leaves everything as it is until the next check.
    if (size < 0) return;
    if (size < bytesRead_) {
        const QString p = file_->path();
        if (open(p)) emit reloaded();
        return;
    }
    if (size == bytesRead_ && rewrittenInPlace()) {
        const QString p = file_->path();
        if (open(p)) emit reloaded();
        return;
    }
    // endedAtNul_ means the text ended at a NUL, so later bytes are never read.
    if (size <= bytesRead_ || endedAtNul_) return;
    if (bytesRead_ < MarkBytes && encoding_ == LogEncoding::Ansi) {
        // Opened empty, or with only part of a byte-order mark: the encoding was a guess that
        // the first bytes decide. Read the file again from its start with them.
        const QString p = file_->path();
        if (open(p)) emit reloaded();
        return;
    }
    startPass(false, {});
}

// Records the size read, the modification time and up to the last 256 bytes read. Example:
// bytesRead_ 1000 gives bytes 744 to 999; bytesRead_ 100 gives bytes 0 to 99.
LogDocument::EndSeen LogDocument::endNow() const
{
    EndSeen seen;
    seen.size = bytesRead_;
    seen.modified = file_->modified();
    // A rewrite with the same time stamp (a coarse clock) still shows in the last bytes.
    constexpr qint64 TailBytes = 256;
    const qint64 from = std::max<qint64>(0, bytesRead_ - TailBytes);
    seen.tail.resize(qsizetype(bytesRead_ - from));
    const qint64 got = file_->read(FileOffset(from), seen.tail.data(), bytesRead_ - from);
    // A short or failed read leaves only the bytes actually got.
    seen.tail.truncate(qsizetype(std::max<qint64>(got, 0)));
    return seen;
}

bool LogDocument::rewrittenInPlace()
{
    const EndSeen now = endNow();
    // A snapshot taken at another size cannot be compared, so it is replaced and no rewrite is
    // reported.
    if (endSeen_.size != bytesRead_) {
        endSeen_ = now;
        return false;
    }
    return now.modified != endSeen_.modified || now.tail != endSeen_.tail;
}

// ---- lines ----

LogDocument::Where LogDocument::find(LineIndex i) const
{
    // segmentStarts_ holds ascending starts beginning at 0, and upper_bound minus one gives the
    // segment containing i. Example: with starts {0,10,11} and i=10, the result is segment 1 at
    // offset 0. i must lie in 0..lineCount_-1.
    const auto it = std::upper_bound(segmentStarts_.begin(), segmentStarts_.end(), i.value);
    const size_t s = size_t(it - segmentStarts_.begin()) - 1;
    return {s, i.value - segmentStarts_[s]};
}

void LogDocument::afterSegmentsChanged()
{
    // Prefix sums of the counts; this must run after every change to segments_ and before the next
    // find.
    segmentStarts_.resize(segments_.size());
    qsizetype at = 0;
    for (size_t s = 0; s < segments_.size(); ++s) {
        segmentStarts_[s] = at;
        at += segments_[s].count;
    }
}

// Makes line i begin a segment. Example: {first 100, count 20} split at offset 5 becomes {100,5}
// and {105,15}. Edited segments split the same way, because their texts are consecutive in
// edited_.
void LogDocument::splitAt(LineIndex i)
{
    if (i.value <= 0 || i.value >= lineCount_) return;
    const Where w = find(i);
    if (w.offset == 0) return;
    Segment& seg = segments_[w.segment];
    const Segment tail{seg.first + w.offset, seg.count - w.offset, seg.edited};
    seg.count = w.offset;
    segments_.insert(segments_.begin() + qsizetype(w.segment) + 1, tail);
    afterSegmentsChanged();
}

QString LogDocument::line(LineIndex i) const
{
    if (i.value < 0 || i.value >= lineCount_) return {};
    const Where w = find(i);
    const Segment& seg = segments_[w.segment];
    // first is an index into edited_ for an edited segment and a file line number otherwise.
    if (seg.edited) return edited_[size_t(seg.first + w.offset)];
    return fileLine(seg.first + w.offset);
}

// The end is the next line's start, or textEnd_ for the last line, so the bytes include the line
// break.
FileOffset LogDocument::fileLineEnd(qsizetype k) const { return fileLineStart(k + 1); }

QString LogDocument::fileLine(qsizetype k) const
{
    // On a miss, readAround fills the window around k, which includes k whenever k is a file line.
    auto hit = cache_.constFind(k);
    if (hit != cache_.constEnd()) return *hit;
    readAround(k);
    return cache_.value(k);
}

void LogDocument::readAround(qsizetype k) const
{
    // One read for the lines around the one asked for: the painter, find and the RTF writer
    // go through neighbouring lines.
    const qsizetype n = fileLines_.size();
    qsizetype from = std::max<qsizetype>(0, k - ReadBefore);
    qsizetype to = std::min(n, k + ReadAfter);
    auto span = [&](qsizetype a, qsizetype b) { return fileLineEnd(b - 1).value - fileLines_.start(a); };
    if (span(from, to) > ReadBytes) {
        // Line k is always read, even when it alone spans more than ReadBytes.
        from = k;
        to = k + 1;
        while (to < n && to < k + ReadAfter && span(from, to + 1) <= ReadBytes) ++to;
    }
    const qint64 begin = fileLines_.start(from);
    const qint64 length = std::max<qint64>(0, fileLineEnd(to - 1).value - begin);
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qint64 got = file_ ? file_->read(FileOffset(begin), bytes.data(), length) : -1;
    // A file cut short meanwhile: what is missing shows empty until it is read again.
    bytes.truncate(qsizetype(std::max<qint64>(got, 0)));
    // The cache is cleared before new lines are added, so it can exceed CacheChars by one window.
    if (cachedChars_ > CacheChars) {
        cache_.clear();
        cachedChars_ = 0;
    }
    LineDecoder decoder(encoding_);
    for (qsizetype j = from; j < to; ++j) {
        if (cache_.contains(j)) continue;
        // Offsets are clamped to the bytes actually read, so lines past a short read come out
        // empty or cut.
        const qint64 a = std::min<qint64>(fileLines_.start(j) - begin, bytes.size());
        const qint64 b = std::min<qint64>(fileLineEnd(j).value - begin, bytes.size());
        const QString text = decoder.decode(withoutLineBreak(QByteArrayView(bytes).sliced(a, b - a), encoding_));
        cachedChars_ += text.size();
        cache_.insert(j, text);
    }
}

ScanState LogDocument::stateAtStart(LineIndex i) const
{
    if (!states_.empty()) return ScanState::unpack(states_[size_t(i.value)]);
    if (i.value <= 0 || i.value > fileLines_.size()) return ScanState();
    return ScanState::unpack(fileLines_.endState(i.value - 1));
}

// ---- edits ----

void LogDocument::materializeStates()
{
    if (!states_.empty()) return;
    // Until the first edit the document's lines are the file's, in order.
    states_.resize(size_t(lineCount_) + 1);
    states_[0] = ScanState().pack();
    fileLines_.copyEndStates(lineCount_, states_.data() + 1);
}

void LogDocument::recomputeStates(LineIndex from, LineIndex lastChanged)
{
    // Lines after the changed ones are unchanged, so once a line's start state comes out as it
    // was before, every later state is still right.
    ScanState st = stateAtStart(from);
    for (qsizetype i = from.value; i < lineCount_; ++i) {
        st = scanner_->endState(line(LineIndex(i)), st);
        const quint8 packed = st.pack();
        if (i >= lastChanged.value && states_[size_t(i) + 1] == packed) break;
        states_[size_t(i) + 1] = packed;
    }
}

void LogDocument::replaceLine(LineIndex i, const QString& text)
{
    if (i.value < 0 || i.value >= lineCount_) return;
    materializeStates();
    // The two splits put line i in a one-line segment of its own.
    splitAt(i);
    splitAt(i.next());
    Segment& seg = segments_[find(i).segment];
    if (seg.edited) {
        edited_[size_t(seg.first)] = text;
    } else {
        // edited_ only grows until reset: a replaced text is overwritten, and texts of removed
        // lines stay in it.
        seg = {qsizetype(edited_.size()), 1, true};
        edited_.push_back(text);
    }
    longest_ = std::max(longest_, text.size());
    recomputeStates(i, i);
}

void LogDocument::insertLines(LineIndex at, const QStringList& texts)
{
    // at may equal lineCount_, which appends the lines.
    if (texts.isEmpty() || at.value < 0 || at.value > lineCount_) return;
    materializeStates();
    splitAt(at);
    const size_t s = at.value == lineCount_ ? segments_.size() : find(at).segment;
    segments_.insert(segments_.begin() + qsizetype(s), Segment{qsizetype(edited_.size()), texts.size(), true});
    for (const QString& t : texts) {
        edited_.push_back(t);
        longest_ = std::max(longest_, t.size());
    }
    lineCount_ += texts.size();
    afterSegmentsChanged();
    // The placeholders are the end states of the new lines; the line pushed down keeps its own end
    // state.
    states_.insert(states_.begin() + at.value + 1, size_t(texts.size()), UnknownState);
    recomputeStates(at, LineIndex(at.value + texts.size() - 1));
}

void LogDocument::removeLines(LineIndex first, qsizetype count)
{
    // Example: with 10 lines, first 8 and count 5, only 2 lines are removed.
    count = std::min(count, lineCount_ - first.value);
    if (count <= 0 || first.value < 0) return;
    materializeStates();
    splitAt(first);
    splitAt(LineIndex(first.value + count));
    const size_t s = find(first).segment;
    size_t e = s;
    // The splits make the range exactly whole segments, which this loop counts.
    for (qsizetype gone = 0; gone < count; ++e) gone += segments_[e].count;
    segments_.erase(segments_.begin() + qsizetype(s), segments_.begin() + qsizetype(e));
    lineCount_ -= count;
    afterSegmentsChanged();
    states_.erase(states_.begin() + first.value + 1, states_.begin() + first.value + 1 + count);
    // The line now at first keeps its start state, but its end state may differ.
    if (first.value < lineCount_) recomputeStates(first, first);
}

QString LogDocument::textBetween(TextPosition from, TextPosition to) const
{
    if (to < from) std::swap(from, to);
    if (lineCount_ == 0) return {};
    QString out;
    for (qsizetype i = from.line.value; i <= to.line.value && i < lineCount_; ++i) {
        const QString l = line(LineIndex(i));
        const qsizetype a = i == from.line.value ? std::min(from.column, l.size()) : 0;
        const qsizetype b = i == to.line.value ? std::min(to.column, l.size()) : l.size();
        if (i != from.line.value) out += u'\n';
        if (b > a) out += QStringView(l).sliced(a, b - a);
    }
    return out;
}

// ---- for readers on other threads ----

std::vector<LogDocument::LineRun> LogDocument::lineRuns() const
{
    // A copy of the segment layout, giving each run's document start, count, edited flag and file
    // line number (0 for edited runs).
    std::vector<LineRun> runs;
    runs.reserve(segments_.size());
    for (size_t s = 0; s < segments_.size(); ++s)
        runs.push_back({segmentStarts_[s], segments_[s].count, segments_[s].edited,
                        segments_[s].edited ? 0 : segments_[s].first});
    return runs;
}

FileOffset LogDocument::fileLineStart(qsizetype k) const
{
    // k equal to the line count gives textEnd_, so the last line ends at the end of the text.
    return k < fileLines_.size() ? FileOffset(fileLines_.start(k)) : textEnd_;
}
