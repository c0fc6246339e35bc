#pragma once
// Searching a windows-1252 or UTF-8 log's raw bytes for an ASCII text before anything is
// decoded: ASCII characters keep their own bytes in both, so a line whose decoded text holds
// the text has those bytes too. Both cases of ASCII letters are looked for at once. The same
// paths as the byte pass (its switch included); the bytewise one is the plain twin.

#include "viewer/LogByteIndex.h"

#include <QByteArray>
#include <QtGlobal>

class ByteFinder {
public:
    // needle: ASCII, not empty. caseInsensitive: an ASCII letter matches in either case.
    ByteFinder(QByteArray needle, bool caseInsensitive, BytePath path = activeBytePath());

    // Offset of the first match at or after `from`, or -1.
    qsizetype find(const char* data, qsizetype size, qsizetype from = 0) const;

    const QByteArray& needle() const { return needle_; }
    bool caseInsensitive() const { return caseInsensitive_; }
    BytePath path() const { return path_; }

private:
    bool matchesAt(const char* at) const;

    QByteArray needle_;  // lower case when case-insensitive
    bool caseInsensitive_;
    BytePath path_;
};

// Line breaks (CR LF, CR or LF, each one break) in [begin, end); `limit` is where the bytes
// end, so that a CR at end - 1 can look at the byte after it.
qint64 CountLineBreaks(const char* begin, const char* end, const char* limit, BytePath path = activeBytePath());

// The first CR, LF or NUL in [from, size), or size: where a windows-1252 or UTF-8 line ends.
qsizetype FindLineBreak(const char* data, qsizetype from, qsizetype size, BytePath path = activeBytePath());
