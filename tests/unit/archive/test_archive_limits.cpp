// Past the classic ZIP limits: ZIP64 records where, and only where, they are needed.

#include "archive_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <fcntl.h>
#include <unistd.h>

using LogArchive::Outcome;

TEST_F(ArchiveTest, MoreThan65535LogsGetAZip64EndRecordOnly)
{
    // 70000 is over 65535, the most entries the classic end record can count.
    constexpr int kLogs = 70000;
    for (int i = 0; i < kLogs; ++i) {
        // Odd numbers go to USERS, even to COMPUTERS; the first two iterations make the two
        // folders.
        const QString folder = i % 2 ? QStringLiteral("USERS/") : QStringLiteral("COMPUTERS/");
        // Names are zero-padded to five digits, from L00000.LOG to L69999.LOG.
        QFile file(root() + folder + QStringLiteral("L%1.LOG").arg(i, 5, 10, QLatin1Char('0')));
        if (i < 2)
            QDir().mkpath(root() + folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Three bytes per log keep the archive small enough that every offset stays under 4 GiB.
        file.write("x\r\n");
    }
    const auto result = archive();
    ASSERT_EQ(result.outcome, Outcome::Written);
    EXPECT_EQ(result.entriesWritten, kLogs);
    ASSERT_TRUE(unzipTestPasses(result.archivePath));

    const QJsonObject zip = inspect(result.archivePath, false);
    const QJsonArray entries = zip["entries"].toArray();
    ASSERT_EQ(entries.size(), kLogs);
    EXPECT_TRUE(zip["zip64_end_record"].toBool());
    // The count field is saturated at 0xFFFF, which sends readers to the ZIP64 end record for the
    // real count.
    EXPECT_EQ(zip["eocd_count"].toInt(), 0xFFFF);
    EXPECT_NE(zip["eocd_offset"].toDouble(), double(0xFFFFFFFFu)); // the offset still fits
    for (const QJsonValue entry : entries) {
        // Each entry is small and near the start, so none needs a ZIP64 extra field or a version
        // above 20.
        ASSERT_TRUE(entry["central_extra"].toArray().isEmpty());
        ASSERT_EQ(entry["extract_version"].toInt(), 20);
    }
}

TEST_F(ArchiveTest, LogOf4GiBOrMoreGetsZip64Sizes)
{
    // Sparse: 4 GiB + 1 MiB of zeros without the disk space, and a line at the end.
    const QString big = writeFile(QStringLiteral("USERS/huge.LOG"), {});
    // 4 GiB + 1 MiB is 4296015872 bytes, past the 0xFFFFFFFF that a classic size field can hold.
    const qint64 size = (qint64(4) << 30) + (1 << 20);
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Resizing to six bytes short leaves a hole with no disk blocks; the six bytes "end\r\n\n"
        // then bring the file to exactly the size.
        ASSERT_TRUE(file.resize(size - 6));
        ASSERT_TRUE(file.seek(size - 6));
        file.write("end\r\n\n");
    }
    writeFile(QStringLiteral("USERS/small.LOG"), logLines(1000));

    const auto result = archive();
    ASSERT_EQ(result.outcome, Outcome::Written);
    ASSERT_TRUE(unzipTestPasses(result.archivePath));
    const QJsonObject zip = inspect(result.archivePath, false);
    const QJsonArray entries = zip["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    // The zeros deflate to far less than 4 GiB, so the central directory offset still fits and no
    // ZIP64 end record is written.
    EXPECT_FALSE(zip["zip64_end_record"].toBool());

    const QJsonObject huge = entries[0].toObject();
    EXPECT_EQ(huge["size"].toDouble(), double(size));
    // The large entry needs version 45 in both headers and a ZIP64 extra field of tag 1 in each.
    EXPECT_EQ(huge["extract_version"].toInt(), 45);
    EXPECT_EQ(huge["local_version"].toInt(), 45);
    ASSERT_EQ(huge["central_extra"].toArray().size(), 1);
    EXPECT_EQ(huge["central_extra"][0]["tag"].toInt(), 1);
    EXPECT_EQ(huge["local_extra"][0]["tag"].toInt(), 1);

    // The small entry beside it keeps version 20 and no extra field.
    const QJsonObject small = entries[1].toObject();
    EXPECT_EQ(small["extract_version"].toInt(), 20);
    EXPECT_TRUE(small["central_extra"].toArray().isEmpty());
}
