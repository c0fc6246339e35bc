#pragma once
// Which lines of a log hold a text or match a regular expression: the one definition the
// matches pane, find and the store search share. A line matches when its decoded text (the text
// the viewer shows) holds the text, or a match of the pattern; whole word means the hit is
// neither preceded nor followed by a letter, a digit or '_'.

#include "viewer/LogDecoding.h"

#include <QString>
#include <QStringView>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class ByteFinder;
class LineSnapshot;

struct MatchQuery {
    QString text;          // the text, or the pattern when regex
    bool regex = false;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    bool wholeWord = false;
};

// A hit inside a line: columns in UTF-16 code units.
struct LineHit {
    qsizetype column = 0;
    qsizetype length = 0;
};

class LineMatcher {
public:
    virtual ~LineMatcher() = default;

    // Nothing for an empty text or a bad pattern; *why then tells what is wrong with it, in the
    // engine's words (the caller wraps it in "Bad pattern : ...").
    static std::shared_ptr<const LineMatcher> compile(const MatchQuery& query, QString* why = nullptr);

    const MatchQuery& query() const { return query_; }

    // The first hit starting at or after column from, or nothing.
    virtual std::optional<LineHit> firstHit(QStringView line, qsizetype from = 0) const = 0;
    bool matches(QStringView line) const { return firstHit(line).has_value(); }

protected:
    explicit LineMatcher(MatchQuery q) : query_(std::move(q)) {}
    MatchQuery query_;
};

// Every matching line of the snapshot, in order, handed to onLines in batches of ascending
// document line indexes (the first batch as soon as it is found). Returns false when cancelled
// or when onLines returns false; done(work so far) tells the progress in the snapshot's work
// units. Throws what reading the file throws.
using OnMatchingLines = std::function<bool(std::span<const qsizetype> lines)>;
bool ForEachMatchingLine(const LineSnapshot& lines, const LineMatcher& matcher,
                         const std::atomic<bool>& cancelled, const OnMatchingLines& onLines,
                         const std::function<void(qint64)>& done = {});

// The same, decoding and testing every line: the plain twin of the walk above, which reads a
// windows-1252 or UTF-8 log's raw bytes for the text every match must hold and decodes only
// the lines that hold it.
bool ForEachMatchingLinePlain(const LineSnapshot& lines, const LineMatcher& matcher,
                              const std::atomic<bool>& cancelled, const OnMatchingLines& onLines,
                              const std::function<void(qint64)>& done = {});

// The raw-bytes finder for what every line matching the query holds in a log of this
// encoding, or nothing when there is none (UTF-16, no ASCII text required).
std::unique_ptr<ByteFinder> RequiredBytesFinder(const MatchQuery& query, LogEncoding encoding);
