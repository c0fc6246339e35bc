/*
 * Finds the lines of a log that match a text or regular-expression query. compile turns a
 * MatchQuery into a shared, immutable matcher: a plain substring matcher, or a pattern matcher
 * holding an optimized QRegularExpression. It returns nothing for empty text or for a pattern that
 * does not compile. ForEachMatchingLine walks a LineSnapshot and hands the indexes of matching
 * lines to the caller in growing batches. It first narrows the walk to candidate lines with a byte
 * finder built from the bytes every hit must contain; the Plain variant skips that narrowing and
 * tests every line.
 */
#include "viewer/LineMatching.h"

#include "viewer/ByteSearch.h"
#include "viewer/LineSnapshot.h"
#include "viewer/RequiredBytes.h"

#include <QRegularExpression>

#include <vector>

namespace {
// Word characters are letters, digits and the underscore, so "foo_1" counts as one word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A hit of n characters at `at` is a whole word when the character before it and the one after it
// are not word characters or lie outside the line. For example "foo" at 2 in "a foo," passes,
// since l[1] is a space and l[5] is ','. In "afoo" it fails on the 'a' before it.
bool wholeWordAt(QStringView l, qsizetype at, qsizetype n)
{
    const qsizetype end = at + n;
    return (at == 0 || !isWordChar(l[at - 1])) && (end >= l.size() || !isWordChar(l[end]));
}

class TextMatcher final : public LineMatcher {
public:
    explicit TextMatcher(MatchQuery q) : LineMatcher(std::move(q)) {}
    // Searches from column `from` on. A hit that fails the whole-word test moves the search on by
    // only one column, so overlapping occurrences are still tried: "aa" in "aaa aa" is tried at 0
    // and 1 before the whole word at 4 is returned.
    std::optional<LineHit> firstHit(QStringView l, qsizetype from) const override
    {
        const qsizetype n = query_.text.size();
        qsizetype at = from;
        while ((at = l.indexOf(query_.text, at, query_.cs)) >= 0) {
            if (!query_.wholeWord || wholeWordAt(l, at, n)) return LineHit{at, n};
            ++at;
        }
        return std::nullopt;
    }
};

class PatternMatcher final : public LineMatcher {
public:
    PatternMatcher(MatchQuery q, QRegularExpression re) : LineMatcher(std::move(q)), re_(std::move(re)) {}
    std::optional<LineHit> firstHit(QStringView l, qsizetype from) const override
    {
        // Qt 6.4 has no view overloads: the line is copied (this is the plain twin).
        const QString copy = l.toString();
        auto it = re_.globalMatch(copy, from);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype at = m.capturedStart(), n = m.capturedLength();
            // An empty match never counts as a whole word, so with wholeWord set a pattern such as
            // "x*" only hits where it matches at least one character.
            if (!query_.wholeWord || (n > 0 && wholeWordAt(l, at, n))) return LineHit{at, n};
        }
        return std::nullopt;
    }

private:
    QRegularExpression re_;
};
}  // namespace

// Returns null for empty text, and for an invalid pattern, in which case `why` receives the error
// string. `why` is cleared first, so on success the caller reads an empty reason. Case folding
// follows q.cs for both kinds of matcher, and the Unicode option makes classes such as \w cover
// non-ASCII letters.
std::shared_ptr<const LineMatcher> LineMatcher::compile(const MatchQuery& q, QString* why)
{
    if (why) why->clear();
    if (q.text.isEmpty()) return nullptr;
    if (!q.regex) return std::make_shared<TextMatcher>(q);
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (q.cs == Qt::CaseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(q.text, options);
    if (!re.isValid()) {
        if (why) *why = re.errorString();
        return nullptr;
    }
    // Compiles the pattern now rather than on first use; one matcher is shared and run against
    // many lines.
    re.optimize();
    return std::make_shared<PatternMatcher>(q, std::move(re));
}

namespace {
// Returns true only when every candidate line was visited, the consumer never asked to stop, and
// no cancel was seen at the end.
bool walkMatchingLines(const LineSnapshot& lines, const ByteFinder* finder, const LineMatcher& matcher,
                       const std::atomic<bool>& cancelled, const OnMatchingLines& onLines,
                       const std::function<void(qint64)>& done)
{
    // Batches stay small at first so that the first lines show at once.
    std::vector<qsizetype> batch;
    // The batch limit grows 16, 64, 256, 1024, 4096 and then stays at 4096.
    size_t flushAt = 16;
    bool go = true;
    auto flush = [&] {
        if (batch.empty()) return;
        // A false return from onLines stops the walk: the per-line callback then returns false to
        // forEachCandidate.
        go = onLines(batch);
        batch.clear();
        flushAt = std::min<size_t>(flushAt * 4, 4096);
    };
    const bool whole = lines.forEachCandidate(finder, cancelled, [&](qsizetype line, const QString& text) {
        if (matcher.matches(text)) {
            batch.push_back(line);
            if (batch.size() >= flushAt) flush();
        }
        return go;
    }, done);
    // Lines still held are delivered only if the consumer has not already asked to stop.
    if (go) flush();
    return whole && go && !cancelled.load();
}
}  // namespace

// Returns null when the encoding's code units are wider than one byte, when the text is empty, or
// when RequiredBytesOf finds no required bytes. Callers then test every line.
std::unique_ptr<ByteFinder> RequiredBytesFinder(const MatchQuery& q, LogEncoding encoding)
{
    if (codeUnitBytes(encoding) != 1 || q.text.isEmpty()) return nullptr;
    const std::optional<RequiredBytes> r = RequiredBytesOf(q.text, q.regex, q.cs);
    if (!r) return nullptr;
    return std::make_unique<ByteFinder>(r->bytes, r->caseInsensitive);
}

bool ForEachMatchingLine(const LineSnapshot& lines, const LineMatcher& matcher,
                         const std::atomic<bool>& cancelled, const OnMatchingLines& onLines,
                         const std::function<void(qint64)>& done)
{
    const std::unique_ptr<ByteFinder> finder = RequiredBytesFinder(matcher.query(), lines.encoding());
    return walkMatchingLines(lines, finder.get(), matcher, cancelled, onLines, done);
}

bool ForEachMatchingLinePlain(const LineSnapshot& lines, const LineMatcher& matcher,
                              const std::atomic<bool>& cancelled, const OnMatchingLines& onLines,
                              const std::function<void(qint64)>& done)
{
    return walkMatchingLines(lines, nullptr, matcher, cancelled, onLines, done);
}
