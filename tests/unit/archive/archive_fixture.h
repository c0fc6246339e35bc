#pragma once

#include "logarchive/LogArchiver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A log store in a temporary folder, and the readers that judge the archives made of it.
class ArchiveTest : public ::testing::Test {
protected:
    QString root() const { return dir_.path() + u'/'; }
    QString backup() const { return root() + QStringLiteral("BACKUP/"); }

    // Writes a file below the store (parents created); returns its full path.
    QString writeFile(const QString& relative, const QByteArray& content) const;
    // Log lines as the recording component writes them, about `bytes` long.
    static QByteArray logLines(int bytes, int seed = 0);

    LogArchive::ArchiveResult archive(const QString& user = QStringLiteral("CORP\\admin"),
                                      const QDateTime& when = QDateTime(QDate(2015, 2, 3), QTime(9, 7)));
    // Python's zipfile view of an archive; with contents, every entry is read back.
    static QJsonObject inspect(const QString& archive, bool contents = true);
    // `unzip -tqq`: true when Info-ZIP finds every entry sound.
    static bool unzipTestPasses(const QString& archive);
    // The archive extracted by unzip, 7z and Python's zipfile, each into a folder of its own.
    struct ExtractedBy {
        QString reader;
        QString folder;
    };
    QList<ExtractedBy> extractWithEachReader(const QString& archive) const;
    static QByteArrayList entryNames(const QJsonObject& inspected); // raw bytes
    static QByteArray entryNameBytes(const QJsonObject& entry);
    static QStringList filesIn(const QString& folder);

    QTemporaryDir dir_;
    QTemporaryDir extracted_;
};
