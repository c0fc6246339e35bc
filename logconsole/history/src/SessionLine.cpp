/*
 * Turns one decoded log line into a SessionLine. A line with neither '[' nor '#' is Other at once.
 * A trimmed line that starts with "###" is a day line, and its tokens, with '#' as a delimiter,
 * must give a date. On any other line FindMarker looks for a marker at a token boundary.
 * ReadTokens then reads the rest of the line, skipping the marker's span, as labelled values and
 * bare tokens. These are gathered in a Reading that turns bad on any conflict. A marker line
 * becomes Logon or Logoff only with a time, a computer and a user and no conflict; otherwise it is
 * Unreadable.
 */
#include "history/SessionLine.h"

#include <array>
#include <optional>

namespace History {
namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c.isSpace();
}

// What ends a value or a token besides blanks.
bool IsDelimiter(QChar c)
{
    return IsBlank(c) || c == u';' || c == u',';
}

// The styler's token ends: a marker directly followed by anything else is not a marker.
bool EndsMarker(QChar c)
{
    return IsBlank(c) || c == u';' || c == u':' || c == u'#' || c == u'"' || c == u'\'' || c == u',';
}

struct MarkerText {
    QStringView text;
    LineKind kind;
    LogonMarker marker;
};

// At one position at most one of these can match, since they differ within their first seven
// characters. So an ambiguous line has markers at two different places.
constexpr std::array<MarkerText, 4> kMarkers{{
    {u"[LOGON]", LineKind::Logon, LogonMarker::Plain},
    {u"[LOGON.]", LineKind::Logon, LogonMarker::Dot},
    {u"[LOGON_]", LineKind::Logon, LogonMarker::Underscore},
    {u"[LOGOFF]", LineKind::Logoff, LogonMarker::Plain},
}};

struct FoundMarker {
    qsizetype start = -1;
    qsizetype end = -1;
    const MarkerText* marker = nullptr;
    bool ambiguous = false;
};

// Every marker standing at a word start; more than one makes the line ambiguous.
FoundMarker FindMarker(QStringView line)
{
    FoundMarker found;
    for (qsizetype i = line.indexOf(u'['); i >= 0 && i < line.size(); i = line.indexOf(u'[', i + 1)) {
        // For example, "x[LOGON]" is skipped, while "; [LOGON]" and ":[LOGON]" are looked at.
        if (i > 0 && !EndsMarker(line[i - 1]))
            continue;
        for (const MarkerText& m : kMarkers) {
            const qsizetype end = i + m.text.size();
            if (end > line.size() || line.sliced(i, m.text.size()).compare(m.text, Qt::CaseInsensitive) != 0)
                continue;
            // "[LOGON]x" is no marker, while "[LOGON]:" and "[logon]" at a line's end are.
            if (end < line.size() && !EndsMarker(line[end]))
                continue;
            // A repeat of the same marker later in the line also makes it ambiguous; found keeps
            // the first one.
            if (found.marker)
                found.ambiguous = true;
            else
                found = {i, end, &m, false};
        }
    }
    return found;
}

std::optional<int> Number(QStringView digits, int minLength, int maxLength)
{
    if (digits.size() < minLength || digits.size() > maxLength)
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // No caller allows more than nine digits, so the value stays below 10^9 and cannot
        // overflow an int.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

int FullYear(int year, qsizetype digits)
{
    if (digits == 4)
        return year;
    // For example, 68 gives 2068 and 69 gives 1969.
    return year >= 69 ? 1900 + year : 2000 + year;
}

// An invalid date when the token is not one of the forms or names no real day.
QDate ParseDate(QStringView token)
{
    // The first separator the token contains decides the split. "1.2/3" splits on '/' into two
    // parts and is rejected.
    for (QChar separator : {u'/', u'-', u'.'}) {
        if (!token.contains(separator))
            continue;
        const QList<QStringView> parts = token.split(separator);
        if (parts.size() != 3)
            return {};
        if (separator == u'-') {
            const auto y = Number(parts[0], 4, 4), m = Number(parts[1], 1, 2), d = Number(parts[2], 1, 2);
            // QDate is invalid for a day its month lacks, so "2023-2-30" gives an invalid date,
            // which the caller treats as bad.
            return y && m && d ? QDate(*y, *m, *d) : QDate();
        }
        const auto d = Number(parts[0], 1, 2), m = Number(parts[1], 1, 2);
        // With '/' the year has two or four digits; with '.' it has four. A three-digit year gives
        // no date.
        const auto y = separator == u'/' ? (parts[2].size() == 2 ? Number(parts[2], 2, 2) : Number(parts[2], 4, 4))
                                         : Number(parts[2], 4, 4);
        return y && m && d ? QDate(FullYear(*y, parts[2].size()), *m, *d) : QDate();
    }
    return {};
}

QTime ParseTime(QStringView token)
{
    const QList<QStringView> parts = token.split(u':');
    if (parts.size() != 2 && parts.size() != 3)
        return {};
    // Hours take one or two digits and minutes exactly two, so "9:05" is read and "9:5" is not.
    const auto h = Number(parts[0], 1, 2), m = Number(parts[1], 2, 2);
    int seconds = 0;
    if (parts.size() == 3) {
        QStringView s = parts[2];
        // The fraction must be one to nine digits and is then dropped. "10:15:30.5" gives
        // 10:15:30, while "10:15:30." is rejected.
        if (const qsizetype dot = s.indexOf(u'.'); dot >= 0) {
            if (!Number(s.sliced(dot + 1), 1, 9))
                return {};
            s = s.first(dot);
        }
        const auto sv = Number(s, 2, 2);
        if (!sv)
            return {};
        seconds = *sv;
    }
    // QTime is invalid for hour 24 or minute 60, and setTime then marks the line bad.
    return h && m ? QTime(*h, *m, seconds) : QTime();
}

enum class Label { None, Server, Computer, User };

Label LabelOf(QStringView name)
{
    if (name.compare(u"Server", Qt::CaseInsensitive) == 0)
        return Label::Server;
    if (name.compare(u"Computer", Qt::CaseInsensitive) == 0)
        return Label::Computer;
    if (name.compare(u"User", Qt::CaseInsensitive) == 0)
        return Label::User;
    return Label::None;
}

// What the tokens outside the marker say.
struct Reading {
    bool bad = false;
    QDate date;
    QTime time;
    // Indexed by the label's value minus one, since None is 0.
    std::optional<QString> values[3]; // server, computer, user

    void setDate(QDate d)
    {
        // A repeat of the same date is accepted; an invalid date or a second, different one spoils
        // the line.
        if (!d.isValid() || (date.isValid() && date != d))
            bad = true;
        else
            date = d;
    }
    void setTime(QTime t)
    {
        if (!t.isValid() || (time.isValid() && time != t))
            bad = true;
        else
            time = t;
    }
    void setValue(Label label, QStringView value)
    {
        std::optional<QString>& slot = values[int(label) - 1];
        // A repeat differing only in letter case is accepted and replaces the earlier spelling.
        if (slot && slot->compare(value, Qt::CaseInsensitive) != 0)
            bad = true;
        else
            slot = value.toString();
    }
};

// A bare token made of digits and date or time separators must be a date or a time;
// anything else of that shape (an address, a stray number with separators) spoils the line.
void ReadBareToken(QStringView token, Reading& reading)
{
    // Brackets and parentheses around a token are stripped, so "[10:15]" is read as a time.
    while (!token.isEmpty() && (token.front() == u'[' || token.front() == u'('))
        token = token.sliced(1);
    while (!token.isEmpty() && (token.back() == u']' || token.back() == u')'))
        token.chop(1);
    bool digit = false;
    bool colon = false;
    bool dateSeparator = false;
    for (QChar c : token) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u':')
            colon = true;
        else if (c == u'/' || c == u'-' || c == u'.')
            dateSeparator = true;
        else
            return; // a word: not ours to judge
    }
    // Plain digits such as "42" and tokens with no digit are ignored.
    if (!digit || (!colon && !dateSeparator))
        return;
    if (colon && dateSeparator) {
        // A time with a fraction of a second has a dot after the colons.
        const qsizetype firstColon = token.indexOf(u':');
        // "10:15:30.5" passes. "1.2:3", "1/2 10:15" written as "1/2:10" and "10-15:00" spoil the
        // line.
        if (token.first(firstColon).contains(u'.') || token.contains(u'/') || token.contains(u'-')) {
            reading.bad = true;
            return;
        }
    }
    if (colon)
        reading.setTime(ParseTime(token));
    else
        reading.setDate(ParseDate(token));
}

// The span from skipFrom to skipTo, the marker, is stepped over as a whole; hashIsDelimiter is set
// only for "###" lines.
Reading ReadTokens(QStringView line, qsizetype skipFrom, qsizetype skipTo, bool hashIsDelimiter)
{
    Reading reading;
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (pos < n && !reading.bad) {
        // pos lands exactly on skipFrom because the token loop below stops there.
        if (pos == skipFrom) {
            pos = skipTo;
            continue;
        }
        const QChar c = line[pos];
        if (IsDelimiter(c) || (hashIsDelimiter && c == u'#')) {
            ++pos;
            continue;
        }
        if (c == u'"') {
            // Quoted text that belongs to no label: skipped, dates inside it included.
            const qsizetype close = line.indexOf(u'"', pos + 1);
            // An unclosed quote makes the rest of the line skipped.
            pos = close < 0 ? n : close + 1;
            continue;
        }
        const qsizetype start = pos;
        while (pos < n && pos != skipFrom && !IsDelimiter(line[pos]) && line[pos] != u'"' &&
               !(hashIsDelimiter && line[pos] == u'#'))
            ++pos;
        const QStringView token = line.sliced(start, pos - start);
        // Only the first '=' splits a token, so a value may itself contain '='.
        const qsizetype equals = token.indexOf(u'=');
        if (equals < 0) {
            ReadBareToken(token, reading);
            continue;
        }
        const Label label = LabelOf(token.first(equals));
        QStringView value = token.sliced(equals + 1);
        // The token scan stops at a quote, so for User="a b" the token is "User=" and pos sits on
        // the opening quote. Only then is the quoted value taken, blanks and separators included.
        if (value.isEmpty() && pos < n && line[pos] == u'"') {
            const qsizetype close = line.indexOf(u'"', pos + 1);
            if (close < 0) {
                // An unclosed quote: where the value ends is unknown.
                if (label != Label::None)
                    reading.bad = true;
                pos = n;
                continue;
            }
            value = line.sliced(pos + 1, close - pos - 1);
            pos = close + 1;
        }
        if (label != Label::None)
            reading.setValue(label, value.trimmed());
    }
    return reading;
}

} // namespace

bool MayBeSessionLine(QStringView line)
{
    // Any '[' or '#' anywhere passes, so this only rules lines out.
    for (QChar c : line) {
        if (c == u'[' || c == u'#')
            return true;
    }
    return false;
}

SessionLine ParseSessionLine(QStringView line)
{
    SessionLine out;
    if (!MayBeSessionLine(line))
        return out;

    // The trimmed text is used only for the "###" test; the marker is searched for in the whole
    // line.
    const QStringView trimmed = line.trimmed();
    if (trimmed.startsWith(u"###")) {
        const Reading reading = ReadTokens(trimmed, -1, -1, true);
        if (reading.bad) {
            out.kind = LineKind::UnreadableDay;
        } else if (reading.date.isValid()) {
            out.kind = LineKind::Day;
            out.date = reading.date;
        }
        return out;
    }

    const FoundMarker marker = FindMarker(line);
    if (!marker.marker)
        return out;
    out.kind = LineKind::Unreadable;
    if (marker.ambiguous)
        return out;
    const Reading reading = ReadTokens(line, marker.start, marker.end, false);
    const auto& [server, computer, user] = reading.values;
    // The server and the date may be missing. The date then comes from the day line above, in the
    // builder.
    if (reading.bad || !reading.time.isValid() || !computer || computer->isEmpty() || !user || user->isEmpty())
        return out;
    out.kind = marker.marker->kind;
    out.marker = marker.marker->marker;
    out.date = reading.date;
    out.time = reading.time;
    out.server = server.value_or(QString());
    out.computer = *computer;
    out.user = *user;
    return out;
}

} // namespace History
