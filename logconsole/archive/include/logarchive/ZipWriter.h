#pragma once

// A ZIP container writer for entries deflated elsewhere (by the worker threads), on a
// file descriptor the caller owns. The classic records are written wherever they
// suffice; ZIP64 records only for an entry, or an archive, that passes their limits.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace LogArchive {

// DOS date and time of a file's modification, as the ZIP headers keep them.
struct DosDateTime {
    std::uint16_t time = 0;
    std::uint16_t date = (1 << 5) | 1; // 1 January 1980
};
DosDateTime ToDosDateTime(std::int64_t unixSeconds);

struct ZipEntry {
    QByteArray name;        // in the OEM code page, or UTF-8 with utf8Name; '/' between folders
    bool utf8Name = false;  // sets the UTF-8 flag (general-purpose bit 11)
    QByteArray unicodeName; // UTF-8 copy of an OEM name, stored as an Info-ZIP Unicode
                            // Path field; empty for none
    DosDateTime modified;
    // Upper bound of the uncompressed and compressed sizes, known before the data:
    // decides whether the local header needs room for 64-bit sizes.
    std::uint64_t sizeBound = 0;
    // When the sizes and CRC are known before the data (one deflated piece), the local
    // header is written complete; otherwise endEntry() patches it.
    bool sizesKnown = false;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
};

class ZipWriter {
public:
    explicit ZipWriter(int fd);
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Each returns false on a failed write; error() then gives the errno.
    bool beginEntry(const ZipEntry& entry);
    bool writeData(const char* data, std::size_t size);
    bool endEntry(std::uint32_t crc, std::uint64_t size, std::uint64_t compressedSize);
    // Takes the entry begun last out of the file again (its data could not be read).
    bool dropEntry();
    // The central directory and the end records, with the archive comment (ANSI bytes).
    bool finish(const QByteArray& comment);
    // After finish(): replaces the comment, which is the last thing in the file.
    bool rewriteComment(const QByteArray& comment);

    int error() const { return error_; }
    std::size_t entryCount() const { return central_.size(); }
    std::uint64_t position() const { return position_; }

private:
    struct CentralRecord {
        QByteArray name;
        QByteArray extra; // the Unicode Path field, when any
        std::uint16_t flags = 0;
        DosDateTime modified;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t localOffset = 0;
        bool zip64Local = false;
    };

    bool put(const char* data, std::size_t size);
    bool put(const QByteArray& bytes) { return put(bytes.constData(), std::size_t(bytes.size())); }
    bool flush();
    bool writeAt(std::uint64_t offset, const QByteArray& bytes);
    bool truncateTo(std::uint64_t offset);
    bool fail(int err);
    QByteArray endRecords(const QByteArray& comment) const;

    int fd_;
    int error_ = 0;
    std::uint64_t position_ = 0; // logical end of the archive, buffered bytes included
    std::vector<char> buffer_;
    std::vector<CentralRecord> central_;
    CentralRecord current_;
    bool inEntry_ = false;
    bool currentPatched_ = false; // local header needs its sizes and CRC filled in
    std::uint64_t centralOffset_ = 0;
    std::uint64_t centralSize_ = 0;
    std::uint64_t endRecordsOffset_ = 0;
};

} // namespace LogArchive
