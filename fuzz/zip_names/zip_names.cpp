// ZIP entry names: any set of distinct names, stored as the archiver stores them (code page
// 850 with a Unicode Path copy, or UTF-8 with the UTF-8 flag), written by the ZIP writer and
// read back with minizip, comes back as the same names, none two alike, each with its data.
#include "FuzzCheck.h"
#include "Cp850.h"

#include "entry_name.h"
#include "logarchive/ZipWriter.h"

#include <QFile>
#include <QList>
#include <QSet>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

namespace {

QByteArray rawDeflate(const QByteArray& in)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fuzz::fail("deflateInit2");
    QByteArray out(qsizetype(deflateBound(&z, uLong(in.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) Fuzz::fail("deflate");
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The name a reader shows: UTF-8 under the flag, else the Unicode Path field when it names
// this very header name (its CRC), else code page 850.
QString readName(const QByteArray& name, uLong flags, const QByteArray& extra)
{
    if (flags & (1 << 11)) return QString::fromUtf8(name);
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const auto u8 = [&](qsizetype i) { return uint(static_cast<unsigned char>(extra[i])); };
        const uint id = u8(at) | u8(at + 1) << 8, size = u8(at + 2) | u8(at + 3) << 8;
        FUZZ_CHECK(at + 4 + qsizetype(size) <= extra.size(), "an extra field runs past its header's");
        if (id == 0x7075 && size >= 5 && u8(at + 4) == 1) {
            const uint crc = u8(at + 5) | u8(at + 6) << 8 | u8(at + 7) << 16 | u8(at + 8) << 24;
            const uLong nameCrc = crc32(0, reinterpret_cast<const Bytef*>(name.constData()), uInt(name.size()));
            FUZZ_CHECK(crc == nameCrc, "the Unicode Path field holds the CRC of another name");
            return QString::fromUtf8(extra.mid(at + 9, size - 5));
        }
        at += 4 + size;
    }
    QString out;
    for (char b : name) out += QChar(Fuzz::fromCp850(static_cast<unsigned char>(b)));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    // Names as the store gives them: folders and file names, no NUL, each once.
    QStringList names;
    QSet<QString> seen;
    for (const QByteArray& piece : in.rest().split('\n')) {
        const QString name = QString::fromUtf8(piece);
        if (name.isEmpty() || name.contains(QChar(0)) || seen.contains(name)) continue;
        seen.insert(name);
        names << name;
        if (names.size() == 32) break;
    }
    if (names.isEmpty()) return 0;

    const QString path = Fuzz::scratchFile(".zip", {});
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "cannot open the scratch archive");
    {
        LogArchive::ZipWriter writer(fd);
        for (const QString& name : names) {
            const LogArchive::StoredName stored = LogArchive::StoredEntryName(name);
            const QByteArray content = name.toUtf8();
            const QByteArray deflated = rawDeflate(content);
            LogArchive::ZipEntry entry;
            entry.name = stored.name;
            entry.utf8Name = stored.utf8;
            entry.unicodeName = stored.unicodePath;
            entry.sizesKnown = true;
            entry.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
            entry.size = std::uint64_t(content.size());
            entry.compressedSize = std::uint64_t(deflated.size());
            FUZZ_CHECK(writer.beginEntry(entry) && writer.writeData(deflated.constData(), std::size_t(deflated.size()))
                           && writer.endEntry(entry.crc, entry.size, entry.compressedSize),
                       "the writer failed, errno " << writer.error());
        }
        FUZZ_CHECK(writer.finish("fuzz"), "finish failed, errno " << writer.error());
    }
    ::close(fd);

    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    FUZZ_CHECK(zip, "minizip cannot open the archive");
    QStringList back;
    QSet<QString> shownNames;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[65536];
        char extra[65536];
        FUZZ_CHECK(unzGetCurrentFileInfo64(zip, &info, name, sizeof name, extra, sizeof extra, nullptr, 0) == UNZ_OK,
                   "entry " << back.size() << " unreadable");
        const QByteArray nameBytes(name, qsizetype(info.size_filename));
        const QByteArray extraBytes(extra, qsizetype(info.size_file_extra));
        const QString shown = readName(nameBytes, info.flag, extraBytes);
        if (!(info.flag & (1 << 11))) {
            // A reader that knows only the OEM name shows the same one.
            QString oem;
            for (char b : nameBytes) oem += QChar(Fuzz::fromCp850(static_cast<unsigned char>(b)));
            FUZZ_CHECK(oem == shown, "the OEM name " << Fuzz::show(oem) << " differs from its Unicode Path " << Fuzz::show(shown));
        }
        back << shown;
        // Two entries alike would overwrite each other when the archive is unpacked.
        FUZZ_CHECK(!shownNames.contains(shown), "two entries named " << Fuzz::show(shown));
        shownNames.insert(shown);
        FUZZ_CHECK(unzOpenCurrentFile(zip) == UNZ_OK, "entry " << Fuzz::show(shown) << " cannot be opened");
        QByteArray content(qsizetype(info.uncompressed_size) + 1, '\0');
        const int got = unzReadCurrentFile(zip, content.data(), unsigned(content.size()));
        FUZZ_CHECK(unzCloseCurrentFile(zip) == UNZ_OK, "entry " << Fuzz::show(shown) << ": bad CRC");
        FUZZ_CHECK(got >= 0 && content.left(got) == shown.toUtf8(),
                   "entry " << Fuzz::show(shown) << " holds " << Fuzz::show(content.left(std::max(got, 0))));
    }
    unzClose(zip);
    FUZZ_CHECK(back == names, back.size() << " entries read back of " << names.size()
                                          << (back.size() == names.size() ? "; a name changed" : ""));
    return 0;
}
