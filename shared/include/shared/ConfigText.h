#pragma once

// The programs' small configuration files (VeskJournal.conf, VeskPasswords.cfg), read
// the same tolerant way: a UTF-8 byte-order mark dropped, UTF-8 else the ANSI code page,
// lines ending with LF or CR LF, and no more than a bounded size.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ConfigText {

// A configuration file is read up to this size; what lies past it is ignored.
inline constexpr qint64 kMaxBytes = 1024 * 1024;

// The file's text: UTF-8 when its bytes are valid UTF-8 (a leading byte-order mark
// dropped), else the ANSI code page.
QString Decode(QByteArray bytes);

struct Lines {
    bool opened = false;    // false: absent or unreadable (error says why)
    bool truncated = false; // the file is larger than kMaxBytes: its later lines are left out
    QString error;
    QStringList lines;      // without their line ends; a line cut by the limit is left out
};

Lines Read(const QString& path);

// "larger than 1 MiB: the lines after the first 1 MiB are ignored", in the language asked.
QString TruncatedText(bool french);

} // namespace ConfigText
