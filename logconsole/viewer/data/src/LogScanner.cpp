/*
 * Splits one log line into styled pieces (offset, length, style code) and carries a ScanState
 * across lines: whether a block comment is open and which bracket group is open. The constructor
 * compiles the styler's groups once, with lower-cased sorted keyword lists, the indices of bracket
 * groups, and a flag that allows a fast state-only pass. The template scan does all matching and
 * hands pieces to a sink: PieceSink collects them into a list, CallbackSink streams them, and
 * NullSink drops them so that only the end state is computed. endState either runs scan with
 * NullSink or, when the flag allows, jumps between state-changing characters. format turns a style
 * code back into colours and font style.
 */
#include "viewer/LogScanner.h"

#include <algorithm>

namespace {
// A line is cut into runs: maximal stretches that are all separators or all non-separators, and
// URLs are only recognised on whole runs.
bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'"' || u == u'\'' || u == u',';
}

// A keyword token stops before these (and at the end of its run).
bool endsToken(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u';' || u == u':' || u == u'#';
}

// Precondition: run is not empty, since front() is read unchecked.
bool isUrlRun(QStringView run)
{
    // OR with 0x20 maps ASCII capitals to lower case, for example 'H' 0x48 becomes 'h' 0x68. The
    // accepted letters are the first letters of the prefixes below.
    switch (run.front().unicode() | 0x20) {  // cheap test on the first letter before the real one
    case u'h': case u'f': case u'n': case u'm': case u'w': break;
    default: return false;
    }
    static constexpr QLatin1StringView prefixes[] = {
        QLatin1StringView("http://"), QLatin1StringView("https://"), QLatin1StringView("ftp://"),
        QLatin1StringView("nntp://"), QLatin1StringView("file://"),  QLatin1StringView("mailto:"),
        QLatin1StringView("www.")};
    for (QLatin1StringView p : prefixes)
        if (run.startsWith(p, Qt::CaseInsensitive)) return true;
    return false;
}

// Returns the index just past the run holding pos, so pos must be inside the line. For example, in
// "a,,b" a call with pos 1 returns 3.
qsizetype runEnd(QStringView line, qsizetype pos)
{
    const bool sep = isSeparator(line[pos]);
    qsizetype end = pos + 1;
    while (end < line.size() && isSeparator(line[end]) == sep) ++end;
    return end;
}

// Merges a piece into the list's last one when both have the same style and touch. Pieces that end
// at or before keepFrom are dropped: with keepFrom 10, a piece at 4 of length 6 is dropped, while
// one at 8 of length 3 is kept whole.
struct PieceSink {
    QList<LogPiece>* out;
    qsizetype keepFrom = 0;
    void add(qsizetype offset, qsizetype length, quint8 style)
    {
        if (length <= 0 || offset + length <= keepFrom) return;
        if (!out->isEmpty()) {
            LogPiece& last = out->last();
            if (last.style == style && last.offset + last.length == offset) {
                last.length += length;
                return;
            }
        }
        out->append({offset, length, style});
    }
};

// Hands merged pieces on one at a time: a long line never becomes a long list.
struct CallbackSink {
    // Holds the caller's callback by reference, so the sink must not outlive the call. The last
    // pending piece reaches onPiece only through flush().
    const std::function<void(const LogPiece&)>& onPiece;
    LogPiece pending;
    void add(qsizetype offset, qsizetype length, quint8 style)
    {
        if (length <= 0) return;
        if (pending.length > 0 && pending.style == style && pending.offset + pending.length == offset) {
            pending.length += length;
            return;
        }
        // A piece that cannot be merged delivers the pending one first, so pieces arrive in offset
        // order.
        flush();
        pending = {offset, length, style};
    }
    void flush()
    {
        if (pending.length > 0) onPiece(pending);
        pending.length = 0;
    }
};

struct NullSink {
    void add(qsizetype, qsizetype, quint8) {}
};

PieceFormat fromChar(const CharStyle& s) { return {s.TextColor, s.BkColor, s.Style}; }
}  // namespace

LogScanner::LogScanner(const TAdvVeskLogMemoStyler& styler) : styler_(styler)
{
    // Triggers are the characters where the fast pass stops: the first character of each comment
    // opener and each bracket start.
    QString triggers = styler_.MultiCommentLeft.left(1) + styler_.LineComment.left(1);
    for (const StyleGroup& g : styler_.AllStyles) {
        Group compiled{g.StyleType, {}, g.BracketStart, g.BracketEnd, g.Symbols};
        if (g.StyleType == stKeyword) {
            for (const QString& k : g.KeyWords) {
                if (k.isEmpty()) continue;
                compiled.lowerKeyWords.append(k.toLower());
                // Tokens longer than the longest keyword are rejected in keywordGroup before any
                // search.
                maxKeywordLength_ = std::max(maxKeywordLength_, k.size());
            }
            std::sort(compiled.lowerKeyWords.begin(), compiled.lowerKeyWords.end());
        }
        if (g.StyleType == stBracket && !g.BracketStart.isNull()) {
            triggers += g.BracketStart;
            bracketGroups_.push_back(qsizetype(groups_.size()));
        }
        // One compiled group is pushed per styler group, in the same order, so a group index is
        // also an index into AllStyles, which format relies on.
        groups_.push_back(std::move(compiled));
    }
    // The state-only pass skips keyword and number matching; that is exact as long as neither
    // can swallow a character that opens a comment or quoted text.
    fastStatePass_ = true;
    // scan only matches delimiters inside one run, while the fast pass compares against the whole
    // line, so a delimiter holding a separator would make the two disagree.
    for (const QString* delimiter : {&styler_.MultiCommentLeft, &styler_.MultiCommentRight, &styler_.LineComment})
        for (QChar c : *delimiter)
            if (isSeparator(c)) fastStatePass_ = false;
    // The exponent letters are added because the number loop in scan also accepts e and E.
    const QString numberLike = styler_.NumberChars + QStringLiteral("eE");
    for (QChar t : triggers) {
        if (numberLike.contains(t, Qt::CaseInsensitive)) fastStatePass_ = false;
        for (const Group& g : groups_)
            for (const QString& k : g.lowerKeyWords)
                if (k.contains(t, Qt::CaseInsensitive)) fastStatePass_ = false;
    }
}

// Returns the index of the first keyword group holding token, compared case-insensitively, or -1.
int LogScanner::keywordGroup(QStringView token) const
{
    if (token.size() > maxKeywordLength_) return -1;
    // Lower-case on the fly against the lower-cased sorted lists: no allocation per token.
    auto lessLowered = [](const QString& keyword, QStringView tok) {
        const qsizetype n = std::min(keyword.size(), tok.size());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t a = keyword[i].unicode(), b = tok[i].toLower().unicode();
            if (a != b) return a < b;
        }
        return keyword.size() < tok.size();
    };
    for (size_t gi = 0; gi < groups_.size(); ++gi) {
        const Group& g = groups_[gi];
        if (g.type != stKeyword) continue;
        // lower_bound finds the first keyword not less than the lower-cased token; the size and
        // compare test then confirm an exact match. For example, "ERROR" against {"error", "warn"}
        // lands on "error" and returns that group's index.
        auto it = std::lower_bound(g.lowerKeyWords.begin(), g.lowerKeyWords.end(), token, lessLowered);
        if (it != g.lowerKeyWords.end() && it->size() == token.size()
            && it->compare(token, Qt::CaseInsensitive) == 0)
            return int(gi);
    }
    return -1;
}

template <class Sink>
ScanState LogScanner::scan(QStringView line, ScanState st, Sink& sink, qsizetype stopAfter) const
{
    const QString& left = styler_.MultiCommentLeft;
    const QString& right = styler_.MultiCommentRight;
    const QString& lineComment = styler_.LineComment;
    const QString& numberChars = styler_.NumberChars;
    // The first symbol group's style is used for a sign joining two numbers; with no symbol group
    // the sign stays Default.
    int symbolGroup = -1;
    for (size_t gi = 0; gi < groups_.size(); ++gi)
        if (groups_[gi].type == stSymbol) { symbolGroup = int(gi); break; }
    const quint8 symbolStyle = symbolGroup >= 0 ? quint8(LogStyle::FirstGroup + symbolGroup)
                                                : LogStyle::Default;
    auto isNumberChar = [&](QChar c) { return numberChars.contains(c); };

    const qsizetype n = line.size();
    bool inLineComment = false;
    qsizetype pos = 0;
    while (pos < n) {
        // With stopAfter of zero or more, scanning stops once past that offset and returns the
        // state reached there; -1 scans the whole line.
        if (stopAfter >= 0 && pos > stopAfter) break;
        const qsizetype end = runEnd(line, pos);
        const QStringView run = line.sliced(pos, end - pos);
        // URL runs are tested before any state, so a URL inside a comment or bracket is styled Url
        // and its characters never open or close anything.
        if (!isSeparator(line[pos]) && isUrlRun(run)) {
            sink.add(pos, end - pos, LogStyle::Url);
            pos = end;
            continue;
        }
        // inLineComment is local, so a line comment ends with its line and is never part of the
        // returned state.
        if (inLineComment) {
            sink.add(pos, end - pos, LogStyle::Comment);
            pos = end;
            continue;
        }

        // Numbers and keywords may only begin where wordStart is true: at the start of a run,
        // after a symbol, or after a closed block comment.
        bool wordStart = true;
        bool afterNumber = false;
        qsizetype p = pos;
        while (p < end) {
            if (stopAfter >= 0 && p > stopAfter) return st;
            const bool numberJustEnded = afterNumber;
            afterNumber = false;
            const QStringView rest = line.sliced(p, end - p);
            if (st.inBlockComment) {
                const qsizetype close = right.isEmpty() ? -1 : rest.indexOf(right);
                if (close < 0) {
                    sink.add(p, end - p, LogStyle::Comment);
                    p = end;
                    break;
                }
                sink.add(p, close + right.size(), LogStyle::Comment);
                p += close + right.size();
                st.inBlockComment = false;
                wordStart = true;
                continue;
            }
            const QChar c = line[p];
            // Inside a bracket every character, the closing one included, takes the bracket
            // group's style. Comment openers are not checked here, so they do not start inside
            // brackets.
            if (st.bracketGroup >= 0) {
                sink.add(p, 1, quint8(LogStyle::FirstGroup + st.bracketGroup));
                if (c == groups_[size_t(st.bracketGroup)].bracketEnd) st.bracketGroup = -1;
                ++p;
                wordStart = false;
                continue;
            }
            // The block-comment opener is tried before the line-comment opener, so it wins when
            // both match at p.
            if (!left.isEmpty() && rest.startsWith(left)) {
                sink.add(p, left.size(), LogStyle::Comment);
                p += left.size();
                st.inBlockComment = true;
                continue;
            }
            if (!lineComment.isEmpty() && rest.startsWith(lineComment)) {
                sink.add(p, end - p, LogStyle::Comment);
                inLineComment = true;
                p = end;
                break;
            }
            bool handled = false;
            // Groups are tried in order, and the first bracket or symbol group that matches c
            // wins.
            for (size_t gi = 0; gi < groups_.size() && !handled; ++gi) {
                const Group& g = groups_[gi];
                if (g.type == stBracket && c == g.bracketStart) {
                    sink.add(p, 1, quint8(LogStyle::FirstGroup + gi));
                    st.bracketGroup = qint8(gi);
                    ++p;
                    wordStart = false;
                    handled = true;
                } else if (g.type == stSymbol && g.symbols.contains(c)) {
                    sink.add(p, 1, quint8(LogStyle::FirstGroup + gi));
                    ++p;
                    wordStart = true;
                    handled = true;
                }
            }
            if (handled) continue;

            // A sign right after a number and before a digit joins two numbers (dates 12-05-14).
            bool numberStart = wordStart && isNumberChar(c);
            // For "12-05", "12" ends at the sign because the number loop stops there. The '-'
            // takes the symbol style, and "05" is then read as a new number.
            if (numberJustEnded && (c == u'+' || c == u'-') && p + 1 < end && line[p + 1].isDigit()) {
                sink.add(p, 1, symbolStyle);
                ++p;
                numberStart = true;
            }
            // A number takes number characters, e or E, and at most one dot. At a second dot it
            // ends before the first dot: with digits in NumberChars, "1.2.3" styles only "1" as
            // Number.
            if (numberStart) {
                const qsizetype first = p;
                qsizetype firstDot = line[p] == u'.' ? p : -1;
                qsizetype q = p + 1;
                qsizetype numberEnd = -1;
                while (q < end) {
                    const QChar d = line[q];
                    if (d == u'+' || d == u'-') break;
                    if (d == u'.') {
                        if (firstDot >= 0) { numberEnd = firstDot; break; }
                        firstDot = q;
                    } else if (!isNumberChar(d) && d != u'e' && d != u'E') {
                        break;
                    }
                    ++q;
                }
                if (numberEnd < 0) numberEnd = q;
                // Without this, a zero-length number would be ignored by the sink, p would not
                // advance, and the loop would never end.
                if (numberEnd == first) numberEnd = first + 1;  // ".5." keeps its leading dot
                sink.add(first, numberEnd - first, LogStyle::Number);
                p = numberEnd;
                wordStart = false;
                afterNumber = true;
                continue;
            }
            // A token runs to an endsToken character or the run's end and must match a keyword in
            // full. "errors" with the keyword "error" fails, so only its first letter is styled
            // here and the rest is never retried as a keyword.
            if (wordStart) {
                qsizetype t = p;
                while (t < end && !endsToken(line[t])) ++t;
                if (t > p) {
                    const int g = keywordGroup(line.sliced(p, t - p));
                    if (g >= 0) {
                        sink.add(p, t - p, quint8(LogStyle::FirstGroup + g));
                        p = t;
                        wordStart = false;
                        continue;
                    }
                }
            }
            sink.add(p, 1, LogStyle::Default);
            ++p;
            wordStart = false;
        }
        pos = end;
    }
    return st;
}

ScanState LogScanner::scanLine(QStringView line, ScanState start, QList<LogPiece>* pieces,
                               qsizetype stopAfter, qsizetype keepFrom) const
{
    // Pieces are appended to the list without clearing it, and may merge into a piece already at
    // its end.
    PieceSink sink{pieces, keepFrom};
    return scan(line, start, sink, stopAfter);
}

ScanState LogScanner::scanLine(QStringView line, ScanState start,
                               const std::function<void(const LogPiece&)>& onPiece) const
{
    CallbackSink sink{onPiece, {}};
    const ScanState end = scan(line, start, sink, -1);
    // Delivers the last merged piece, which the sink still holds after scan returns.
    sink.flush();
    return end;
}

// Must return the same state as scan with a NullSink; the fast path is used only when the
// constructor found it exact.
ScanState LogScanner::endState(QStringView line, ScanState st) const
{
    if (!fastStatePass_) {
        NullSink sink;
        return scan(line, st, sink, -1);
    }
    // Runs over every line of a log at load time. Instead of walking run by run it jumps from
    // one character that can change the state to the next, and looks back for the start of the
    // run only there, to tell URL runs (which never change the state) apart.
    const char16_t* d = line.utf16();
    const qsizetype n = line.size();
    const QString& left = styler_.MultiCommentLeft;
    const QString& right = styler_.MultiCommentRight;
    const QString& lineComment = styler_.LineComment;
    const char16_t leftFirst = left.isEmpty() ? 0 : left[0].unicode();
    const char16_t rightFirst = right.isEmpty() ? 0 : right[0].unicode();
    const char16_t commentFirst = lineComment.isEmpty() ? 0 : lineComment[0].unicode();
    auto sep = [](char16_t c) { return c == u' ' || c == u'"' || c == u'\'' || c == u','; };
    auto startsAt = [&](qsizetype p, const QString& what) {
        return what.size() <= n - p && QStringView(d + p, what.size()) == what;
    };
    // Start of the run holding the non-separator at q; every character is looked at once.
    qsizetype knownPos = 0, knownStart = 0;
    // Caches the last answer in knownPos and knownStart, which relies on q growing between calls.
    // After q 10 in a run starting at 6, a call with q 14 in the same run stops walking back at 10
    // and returns 6.
    auto runStart = [&](qsizetype q) {
        qsizetype s = q;
        while (s > knownPos && !sep(d[s - 1])) --s;
        const qsizetype start = s == knownPos && q >= knownPos && !sep(d[knownPos]) ? knownStart : s;
        knownPos = q;
        knownStart = start;
        return start;
    };
    auto runEndFrom = [&](qsizetype q) {
        while (q < n && !sep(d[q])) ++q;
        return q;
    };
    auto inUrlRun = [&](qsizetype q, qsizetype* end) {
        const qsizetype rs = runStart(q);
        qsizetype probe = rs;
        while (probe < n && probe - rs < 8 && !sep(d[probe])) ++probe;
        if (!isUrlRun(QStringView(d + rs, probe - rs))) return false;
        *end = runEndFrom(q);
        return true;
    };

    qsizetype p = 0;
    while (p < n) {
        if (st.inBlockComment) {
            if (!rightFirst) return st;
            const qsizetype q = QStringView(d + p, n - p).indexOf(QChar(rightFirst));
            if (q < 0) return st;
            const qsizetype at = p + q;
            qsizetype urlEnd;
            // A URL run hides the delimiter, as it does in scan.
            if (!sep(d[at]) && inUrlRun(at, &urlEnd)) { p = urlEnd; continue; }
            // The first character matched but the full delimiter did not, so the search goes on
            // one character later.
            if (!startsAt(at, right)) { p = at + 1; continue; }
            p = at + right.size();
            st.inBlockComment = false;
            continue;
        }
        if (st.bracketGroup >= 0) {
            const QChar close = groups_[size_t(st.bracketGroup)].bracketEnd;
            const qsizetype q = QStringView(d + p, n - p).indexOf(close);
            if (q < 0) return st;
            const qsizetype at = p + q;
            qsizetype urlEnd;
            if (!sep(d[at]) && inUrlRun(at, &urlEnd)) { p = urlEnd; continue; }
            p = at + 1;
            st.bracketGroup = -1;
            continue;
        }
        // Finds the next trigger: a first character of a comment opener, or the start of a listed
        // bracket group.
        qsizetype at = p;
        int opens = -1;
        for (; at < n; ++at) {
            const char16_t c = d[at];
            if (c == leftFirst || c == commentFirst) break;
            for (qsizetype gi : bracketGroups_)
                if (c == groups_[size_t(gi)].bracketStart.unicode()) { opens = int(gi); break; }
            if (opens >= 0) break;
        }
        if (at == n) return st;
        qsizetype urlEnd;
        if (!sep(d[at]) && inUrlRun(at, &urlEnd)) { p = urlEnd; continue; }
        if (opens < 0 && leftFirst && d[at] == leftFirst && startsAt(at, left)) {
            p = at + left.size();
            st.inBlockComment = true;
            continue;
        }
        // Nothing after a line comment changes the state: URL runs never do.
        if (opens < 0 && commentFirst && d[at] == commentFirst && startsAt(at, lineComment)) return st;
        // A trigger that turns out to be neither opener nor bracket start is just stepped over.
        if (opens >= 0) st.bracketGroup = qint8(opens);
        p = at + 1;
    }
    return st;
}

PieceFormat LogScanner::format(quint8 style) const
{
    switch (style) {
    case LogStyle::Default: return {ViewerLook::Text, ViewerLook::Background, {}};
    case LogStyle::Comment: return fromChar(styler_.CommentStyle);
    case LogStyle::Number: return fromChar(styler_.NumberStyle);
    case LogStyle::Url: return {ViewerLook::UrlText, ViewerLook::Background, {FontStyle::Underline}};
    default: break;
    }
    const qsizetype gi = style - LogStyle::FirstGroup;
    // Codes that do not map to a styler group fall back to the Default format.
    if (gi < 0 || gi >= styler_.AllStyles.size()) return format(LogStyle::Default);
    const StyleGroup& g = styler_.AllStyles[gi];
    return {g.Font.Color, g.BGColor, g.Font.Style};
}
