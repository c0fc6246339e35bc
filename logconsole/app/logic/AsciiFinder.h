#pragma once
// Finding an ASCII text in raw log bytes without regard to ASCII case. The store search uses it
// to skip the lines that cannot matter before anything is decoded: in windows-1252 and UTF-8 an
// ASCII text has the same bytes, so only those lines need reading.

#include <QByteArray>

class AsciiFinder {
public:
    // needle: ASCII only, not empty.
    explicit AsciiFinder(QByteArray needle);

    // Offset of the first match at or after `from`, or -1.
    qsizetype find(const char* data, qsizetype size, qsizetype from = 0) const;

    qsizetype length() const { return needle_.size(); }

private:
    bool matchesAt(const char* at) const;

    QByteArray needle_; // lower case
};

// Line breaks (CR LF, CR or LF, each one break) in [begin, end); `limit` is where the bytes
// end, so that a CR at end - 1 can look at the byte after it.
qint64 CountLineBreaks(const char* begin, const char* end, const char* limit);
