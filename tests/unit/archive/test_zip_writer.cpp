// The container writer on its own: an entry whose log fails half-way is taken back out.

#include "archive_fixture.h"
#include "logarchive/ZipWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Raw deflate at level 1: the negative window bits leave out the zlib header and trailer, as a ZIP
// deflate entry stores it. The output buffer is sized by deflateBound, so the one Z_FINISH call
// fits all of it, and it is then cut to total_out.
QByteArray RawDeflate(const QByteArray& data)
{
    z_stream stream {};
    deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// CRC-32 of the uncompressed bytes, started from 0 as ZIP records it.
std::uint32_t Crc(const QByteArray& data)
{
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

} // namespace

TEST_F(ArchiveTest, EntryTakenBackLeavesNoTrace)
{
    const QString path = root() + "writer.zip";
    // The writer works on the raw descriptor; the test closes it after finish.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    LogArchive::ZipWriter writer(fd);

    const QByteArray first = logLines(8 << 20, 1); // past the writer's buffer: on disk already
    const QByteArray firstDeflated = RawDeflate(first);
    LogArchive::ZipEntry entry;
    entry.name = "USERS/broken.LOG";
    // sizeBound is set to twice the log's size and reused unchanged for the second entry.
    entry.sizeBound = std::uint64_t(first.size()) * 2;
    ASSERT_TRUE(writer.beginEntry(entry));
    ASSERT_TRUE(writer.writeData(firstDeflated.constData(), std::size_t(firstDeflated.size())));
    // Dropped after its data has already been written out; the entry must vanish from the file,
    // not only from the directory.
    ASSERT_TRUE(writer.dropEntry()); // the rest of the log could not be read

    // Sizes known only at the end: the local header is patched.
    const QByteArray second = logLines(5000, 2);
    const QByteArray secondDeflated = RawDeflate(second);
    entry.name = "USERS/kept.LOG";
    ASSERT_TRUE(writer.beginEntry(entry));
    ASSERT_TRUE(writer.writeData(secondDeflated.constData(), std::size_t(secondDeflated.size())));
    ASSERT_TRUE(writer.endEntry(Crc(second), std::uint64_t(second.size()), std::uint64_t(secondDeflated.size())));
    ASSERT_TRUE(writer.finish("comment"));
    ::close(fd);

    ASSERT_TRUE(unzipTestPasses(path));
    const QJsonObject zip = inspect(path);
    EXPECT_EQ(entryNames(zip), QByteArrayList { "USERS/kept.LOG" });
    // The kept entry begins at offset 0: the dropped entry's bytes were taken back, not left ahead
    // of it.
    EXPECT_EQ(zip["entries"][0]["offset"].toInt(), 0);
    // 30-byte local header and the 14-byte name, the data, a 46-byte central header with the name
    // again, the 22-byte end record and the 7-byte comment: there is no data descriptor and no
    // extra field, so the sizes were patched into the local header.
    EXPECT_EQ(QFileInfo(path).size(), 30 + 14 + secondDeflated.size() + 46 + 14 + 22 + 7);
}
