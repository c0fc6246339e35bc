#pragma once
// Small helpers for the data layer's tests: files with given bytes, documents read to the end.

#include "viewer/LogDocument.h"

#include <QFile>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QString writeLogFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

inline void appendToFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

// Waits until the running pass is over; false when it did not end in time.
inline bool waitIndexed(LogDocument& doc)
{
    if (!doc.isIndexing()) return true;
    QSignalSpy finished(&doc, &LogDocument::indexingFinished);
    QSignalSpy failed(&doc, &LogDocument::indexingFailed);
    for (int i = 0; i < 100 && doc.isIndexing(); ++i) finished.wait(50);
    return !doc.isIndexing();
}

inline QStringList documentLines(const LogDocument& doc)
{
    QStringList out;
    for (qsizetype i = 0; i < doc.lineCount(); ++i) out << doc.line(LineIndex(i));
    return out;
}

// Opens a UTF-8 file holding these lines in doc and reads it to the end.
inline void loadLines(LogDocument& doc, const QTemporaryDir& dir, const QStringList& lines)
{
    static int serial = 0;
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& l : lines) bytes += l.toUtf8() + "\r\n";
    ASSERT_TRUE(doc.open(writeLogFile(dir, QStringLiteral("lines%1.LOG").arg(++serial), bytes)));
    ASSERT_TRUE(waitIndexed(doc));
}
