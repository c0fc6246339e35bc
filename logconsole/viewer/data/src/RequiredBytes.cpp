#include "viewer/RequiredBytes.h"

#include <vector>

namespace {
// Runs of characters that must appear one after the other in a match; the longest one wins.
class Runs {
public:
    explicit Runs(bool caseInsensitive) : ci_(caseInsensitive) {}

    void add(QChar c)
    {
        const char16_t u = c.unicode();
        const bool folds = ci_ && (u == 'k' || u == 'K' || u == 's' || u == 'S');
        if (u <= 0x20 || u >= 0x7F || folds) {
            end();
            return;
        }
        run_ += char(u);
    }
    // The last character added is optional or repeated after all.
    void dropLast()
    {
        if (!run_.isEmpty()) run_.chop(1);
        end();
    }
    void end()
    {
        if (run_.size() > best_.size()) best_ = run_;
        run_.clear();
    }
    QByteArray best()
    {
        end();
        return best_;
    }

private:
    bool ci_;
    QByteArray run_, best_;
};

bool isAsciiAlnum(QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); }

// Length of the quantifier {n}, {n,}, {n,m} at s[i] ('{'), or 0 when the brace is a literal.
qsizetype braceQuantifier(const QString& s, qsizetype i, bool* zeroMin)
{
    qsizetype j = i + 1;
    qsizetype digits = 0;
    bool zero = true;
    while (j < s.size() && s[j].isDigit() && s[j].unicode() < 0x80) {
        zero &= s[j] == u'0';
        ++j;
        ++digits;
    }
    if (digits == 0) return 0;
    if (j < s.size() && s[j] == u',') {
        ++j;
        while (j < s.size() && s[j].unicode() < 0x80 && s[j].isDigit()) ++j;
    }
    if (j >= s.size() || s[j] != u'}') return 0;
    *zeroMin = zero;
    return j + 1 - i;
}

// Index just past the character class that opens at s[i] ('['), or -1.
qsizetype skipClass(const QString& s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && s[j] == u'^') ++j;
    if (j < s.size() && s[j] == u']') ++j;  // a leading ']' is a member
    while (j < s.size()) {
        if (s[j] == u'\\') {
            if (j + 1 < s.size() && s[j + 1] == u'Q') return -1;  // quoting could hide the end
            j += 2;
        } else if (s[j] == u'[' && j + 1 < s.size() && s[j + 1] == u':') {
            const qsizetype close = s.indexOf(QStringLiteral(":]"), j + 2);
            if (close < 0) return -1;
            j = close + 2;
        } else if (s[j] == u']') {
            return j + 1;
        } else {
            ++j;
        }
    }
    return -1;
}

// Index just past the group that opens at s[i] ('('), or -1 (unbalanced, or a construct that
// could change how the rest reads, such as inline options).
qsizetype skipGroup(const QString& s, qsizetype i)
{
    int depth = 0;
    qsizetype j = i;
    while (j < s.size()) {
        const QChar c = s[j];
        if (c == u'\\') {
            if (j + 1 < s.size() && s[j + 1] == u'Q') return -1;
            j += 2;
        } else if (c == u'[') {
            j = skipClass(s, j);
            if (j < 0) return -1;
        } else if (c == u'(') {
            if (j + 1 < s.size() && (s[j + 1] == u'*')) return -1;
            if (j + 1 < s.size() && s[j + 1] == u'?') {
                const QChar k = j + 2 < s.size() ? s[j + 2] : QChar();
                const bool plainGroup = k == u':' || k == u'=' || k == u'!' || k == u'<' || k == u'P' || k == u'\'';
                // (?<= and (?<! are lookbehinds; (?<name>, (?P<name>, (?'name' name a group.
                if (!plainGroup) return -1;
            }
            ++depth;
            ++j;
        } else if (c == u')') {
            ++j;
            if (--depth == 0) return j;
        } else {
            ++j;
        }
    }
    return -1;
}

std::optional<QByteArray> patternBytes(const QString& s, bool ci)
{
    Runs runs(ci);
    bool lastWasChar = false;  // the atom just read was a single literal character
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        // A quantifier after the atom just read.
        if (c == u'*' || c == u'?' || c == u'+' || c == u'{') {
            qsizetype len = 1;
            bool optional = c != u'+';
            if (c == u'{') {
                len = braceQuantifier(s, i, &optional);
                if (len == 0) {
                    runs.add(c);
                    lastWasChar = true;
                    ++i;
                    continue;
                }
            }
            if (lastWasChar && optional) runs.dropLast();
            else runs.end();  // a repeated character still stands once, but nothing joins it after
            i += len;
            if (i < s.size() && (s[i] == u'?' || s[i] == u'+')) ++i;  // lazy or possessive
            lastWasChar = false;
            continue;
        }
        lastWasChar = false;
        if (c == u'|') return std::nullopt;  // an alternative at the top: nothing is required
        if (c == u'\\') {
            if (i + 1 >= s.size()) return std::nullopt;
            const QChar e = s[i + 1];
            if (isAsciiAlnum(e)) {
                // Classes and anchors end a run; anything else (\Q, \x.., \p{..}, references) is
                // left to the engine.
                if (!QStringLiteral("dDwWsSbBhHvVRAzZGN").contains(e) || (e == u'N' && i + 2 < s.size() && s[i + 2] == u'{'))
                    return std::nullopt;
                runs.end();
            } else {
                runs.add(e);
                lastWasChar = true;
            }
            i += 2;
            continue;
        }
        if (c == u'(') {
            const qsizetype j = skipGroup(s, i);
            if (j < 0) return std::nullopt;
            runs.end();
            i = j;
            continue;
        }
        if (c == u'[') {
            const qsizetype j = skipClass(s, i);
            if (j < 0) return std::nullopt;
            runs.end();
            i = j;
            continue;
        }
        if (c == u')') return std::nullopt;
        if (c == u'.' || c == u'^' || c == u'$') {
            runs.end();
            ++i;
            continue;
        }
        if (c.isHighSurrogate() || c.isLowSurrogate()) {
            // A character outside the first plane: a quantifier after it applies to both halves.
            runs.end();
            ++i;
            continue;
        }
        runs.add(c);
        lastWasChar = true;
        ++i;
    }
    return runs.best();
}
}  // namespace

std::optional<RequiredBytes> RequiredBytesOf(const QString& text, bool regex, Qt::CaseSensitivity cs)
{
    const bool ci = cs == Qt::CaseInsensitive;
    QByteArray bytes;
    if (regex) {
        const std::optional<QByteArray> b = patternBytes(text, ci);
        if (!b) return std::nullopt;
        bytes = *b;
    } else {
        Runs runs(ci);
        for (QChar c : text) runs.add(c);
        bytes = runs.best();
    }
    if (bytes.isEmpty()) return std::nullopt;
    return RequiredBytes{bytes, ci};
}
