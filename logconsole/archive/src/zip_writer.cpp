/*
 * Writes a ZIP archive of deflated entries to a file descriptor, through a 1 MiB buffer, with
 * position_ counting every byte accepted. For each entry the calls go beginEntry, then writeData
 * any number of times, then endEntry or dropEntry; finish comes once after the last entry, and
 * rewriteComment may follow it. beginEntry writes the local header and starts a CentralRecord.
 * When the sizes are unknown beforehand, endEntry patches them into that header with pwrite; when
 * they are known, endEntry checks them against it. The first failure is kept in error_, and every
 * later call returns false.
 */
#include "logarchive/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>

#include <unistd.h>

namespace LogArchive {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// 0xFFFFFFFF in a 32-bit size or offset field tells readers to look in the ZIP64 extra field, so a
// value equal to it needs ZIP64 too: every test uses >=.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFFu;

constexpr std::uint16_t kMethodDeflate = 8;
// Bit 2: "fast" deflation, as other writers mark level 1.
constexpr std::uint16_t kFlagFastDeflate = 0x0004;
constexpr std::uint16_t kFlagUtf8Name = 0x0800;
constexpr std::uint16_t kVersionClassic = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// Host 0 (MS-DOS/FAT): readers take the names as OEM text.
constexpr std::uint16_t kMadeBy = kVersionZip64;
constexpr std::uint32_t kDosArchiveAttribute = 0x20;
// Host 3 (Unix) for a UTF-8 name: some readers turn an MS-DOS entry's name from OEM text
// whatever its UTF-8 flag says. Its mode, as the archive's own: the owner and the group.
constexpr std::uint16_t kMadeByUnix = (3 << 8) | kVersionZip64;
// 0100640 is a regular file with mode rw-r-----, or 0x81A0, so with the archive bit the attributes
// read 0x81A00020.
constexpr std::uint32_t kUnixFileAttributes = (0100640u << 16) | kDosArchiveAttribute;

constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint16_t kUnicodePathTag = 0x7075;

// Little-endian, as every ZIP field is: put16(out, 0x0102) appends 0x02 and then 0x01.
void put16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xFFFF));
    put16(out, std::uint16_t(v >> 16));
}

void put64(QByteArray& out, std::uint64_t v)
{
    put32(out, std::uint32_t(v & kMax32));
    put32(out, std::uint32_t(v >> 32));
}

std::uint32_t clamp32(std::uint64_t v) { return v >= kMax32 ? kMax32 : std::uint32_t(v); }

// Unicode Path field: version 1, then the CRC-32 of the header's name so a reader can tell the
// field still matches it, then the UTF-8 name. Its data size is 1 + 4 + the UTF-8 length, and an
// empty UTF-8 name gives no field.
QByteArray unicodePathField(const QByteArray& name, const QByteArray& utf8)
{
    QByteArray field;
    if (utf8.isEmpty())
        return field;
    put16(field, kUnicodePathTag);
    put16(field, std::uint16_t(1 + 4 + utf8.size()));
    field.append(char(1));
    put32(field, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name.constData()),
                                     uInt(name.size()))));
    field.append(utf8);
    return field;
}

} // namespace

// Packs local time in the MS-DOS layout, which spans 1980 to 2107 in two-second steps. For
// example, 2024-03-05 14:30:45 gives time (14<<11)|(30<<5)|22 = 29654 and date (44<<9)|(3<<5)|5 =
// 22629. Times before 1980, or times localtime_r cannot convert, give a default DosDateTime. Times
// after 2107 become 23:59:58 on 31 December 2107.
DosDateTime ToDosDateTime(std::int64_t unixSeconds)
{
    DosDateTime dos;
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local {};
    if (!localtime_r(&t, &local) || local.tm_year < 80)
        return dos;
    if (local.tm_year > 207) // the DOS date ends with 2107
        local = std::tm { 58, 59, 23, 31, 11, 207, 0, 0, 0, 0, nullptr };
    dos.time = std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dos.date = std::uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return dos;
}

ZipWriter::ZipWriter(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

// Only the first error is kept, so error_ names the cause and not a later consequence; an err of 0
// still records a failure, as EIO.
bool ZipWriter::fail(int err)
{
    if (!error_)
        error_ = err ? err : EIO;
    return false;
}

// Loops because write may take only part of the bytes, or be interrupted by EINTR before writing
// any.
bool ZipWriter::flush()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += std::size_t(n);
    }
    buffer_.clear();
    return true;
}

// A write that would overflow the buffer flushes it first. As a result, a block of kBufferSize or
// more reaches the direct write with the buffer empty, and the bytes stay in order.
bool ZipWriter::put(const char* data, std::size_t size)
{
    if (error_)
        return false;
    if (buffer_.size() + size > kBufferSize && !flush())
        return false;
    position_ += size;
    if (size >= kBufferSize) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errno);
            }
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
}

// The buffer is flushed first, so the patched bytes are already in the file and no later flush can
// write over the patch. pwrite leaves the file offset alone, so sequential writes carry on at the
// end.
bool ZipWriter::writeAt(std::uint64_t offset, const QByteArray& bytes)
{
    if (error_ || !flush())
        return false;
    std::size_t done = 0;
    while (done < std::size_t(bytes.size())) {
        const ssize_t n = ::pwrite(fd_, bytes.constData() + done, std::size_t(bytes.size()) - done,
                                   off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += std::size_t(n);
    }
    return true;
}

bool ZipWriter::truncateTo(std::uint64_t offset)
{
    if (error_)
        return false;
    // These are the bytes already in the file; the rest of position_ is still buffered. An offset
    // inside the buffered part only shortens the buffer. An earlier offset cuts the file and moves
    // the file offset there, so the next write lands at it.
    const std::uint64_t onDisk = position_ - buffer_.size();
    if (offset >= onDisk) {
        buffer_.resize(std::size_t(offset - onDisk));
    } else {
        buffer_.clear();
        if (::ftruncate(fd_, off_t(offset)) != 0 || ::lseek(fd_, off_t(offset), SEEK_SET) < 0)
            return fail(errno);
    }
    position_ = offset;
    return true;
}

bool ZipWriter::beginEntry(const ZipEntry& entry)
{
    current_ = CentralRecord {};
    // The name length is a 16-bit field, so names are cut to 65535 bytes, and the Unicode Path CRC
    // is taken of the cut name.
    current_.name = entry.name.left(kMax16);
    current_.extra = unicodePathField(current_.name, entry.unicodeName);
    current_.flags = kFlagFastDeflate | (entry.utf8Name ? kFlagUtf8Name : 0);
    current_.modified = entry.modified;
    current_.localOffset = position_;
    // Room for 64-bit sizes only where the sizes may not fit the classic fields.
    const std::uint64_t bound = entry.sizesKnown
        ? std::max(entry.size, entry.compressedSize) : entry.sizeBound;
    // With unknown sizes, sizeBound decides. A bound of 5 GiB makes room for ZIP64 even if the
    // entry ends up smaller, because the header cannot grow once data follows it.
    current_.zip64Local = bound >= kMax32;
    currentPatched_ = !entry.sizesKnown;
    if (entry.sizesKnown) {
        current_.crc = entry.crc;
        current_.size = entry.size;
        current_.compressedSize = entry.compressedSize;
    }

    QByteArray extra;
    // The ZIP64 field comes first in the extra data, so endEntry finds its sizes 4 bytes past the
    // name.
    if (current_.zip64Local) {
        put16(extra, kZip64ExtraTag);
        put16(extra, 16);
        put64(extra, current_.size);
        put64(extra, current_.compressedSize);
    }
    extra.append(current_.extra);

    QByteArray header;
    header.reserve(30 + current_.name.size() + extra.size());
    put32(header, 0x04034b50);
    put16(header, current_.zip64Local ? kVersionZip64 : kVersionClassic);
    put16(header, current_.flags);
    put16(header, kMethodDeflate);
    put16(header, current_.modified.time);
    put16(header, current_.modified.date);
    // With unknown sizes these hold a fresh record's values until endEntry patches them. Flag bit
    // 3 (data descriptor) is never set, so the header itself must end up holding the real ones.
    put32(header, current_.crc);
    put32(header, current_.zip64Local ? kMax32 : std::uint32_t(current_.compressedSize));
    put32(header, current_.zip64Local ? kMax32 : std::uint32_t(current_.size));
    put16(header, std::uint16_t(current_.name.size()));
    put16(header, std::uint16_t(extra.size()));
    header.append(current_.name);
    header.append(extra);
    inEntry_ = true;
    return put(header);
}

bool ZipWriter::writeData(const char* data, std::size_t size) { return put(data, size); }

bool ZipWriter::endEntry(std::uint32_t crc, std::uint64_t size, std::uint64_t compressedSize)
{
    if (!inEntry_)
        return fail(EINVAL);
    inEntry_ = false;
    // A local header without 64-bit fields cannot describe more: never write a lie.
    if (!current_.zip64Local && (size >= kMax32 || compressedSize >= kMax32))
        return fail(EFBIG);
    if (currentPatched_) {
        current_.crc = crc;
        current_.size = size;
        current_.compressedSize = compressedSize;
        // Offset 14 of a local header is its CRC-32, followed by the compressed and then the
        // uncompressed size. The ZIP64 sizes sit after the 30-byte fixed part, the name, and the
        // extra field's 4-byte tag and length.
        QByteArray fields;
        put32(fields, crc);
        put32(fields, current_.zip64Local ? kMax32 : std::uint32_t(compressedSize));
        put32(fields, current_.zip64Local ? kMax32 : std::uint32_t(size));
        if (!writeAt(current_.localOffset + 14, fields))
            return false;
        if (current_.zip64Local) {
            QByteArray sizes;
            put64(sizes, size);
            put64(sizes, compressedSize);
            if (!writeAt(current_.localOffset + 30 + std::uint64_t(current_.name.size()) + 4, sizes))
                return false;
        }
    } else if (crc != current_.crc || size != current_.size
               || compressedSize != current_.compressedSize) {
        // Known sizes are already in the local header, so different actual values would leave that
        // header wrong.
        return fail(EINVAL);
    }
    central_.push_back(current_);
    return !error_;
}

// Cuts the archive back to where the entry's local header began, so the next entry or the central
// directory starts there.
bool ZipWriter::dropEntry()
{
    if (!inEntry_)
        return true;
    inEntry_ = false;
    return truncateTo(current_.localOffset);
}

bool ZipWriter::finish(const QByteArray& comment)
{
    if (inEntry_ || error_)
        return fail(error_ ? error_ : EINVAL);
    centralOffset_ = position_;
    for (const CentralRecord& record : central_) {
        // A record whose local header carries ZIP64 sizes gets them in the central header too, so
        // both headers agree. The ZIP64 fields always come in the order size, compressed size,
        // local offset, each present only when its classic field holds 0xFFFFFFFF.
        const bool sizes64 = record.zip64Local || record.size >= kMax32
            || record.compressedSize >= kMax32;
        const bool offset64 = record.localOffset >= kMax32;
        QByteArray extra;
        if (sizes64 || offset64) {
            put16(extra, kZip64ExtraTag);
            put16(extra, std::uint16_t((sizes64 ? 16 : 0) + (offset64 ? 8 : 0)));
            if (sizes64) {
                put64(extra, record.size);
                put64(extra, record.compressedSize);
            }
            if (offset64)
                put64(extra, record.localOffset);
        }
        extra.append(record.extra);

        QByteArray header;
        header.reserve(46 + record.name.size() + extra.size());
        put32(header, 0x02014b50);
        const bool utf8 = (record.flags & kFlagUtf8Name) != 0;
        put16(header, utf8 ? kMadeByUnix : kMadeBy);
        put16(header, (sizes64 || offset64) ? kVersionZip64 : kVersionClassic);
        put16(header, record.flags);
        put16(header, kMethodDeflate);
        put16(header, record.modified.time);
        put16(header, record.modified.date);
        put32(header, record.crc);
        put32(header, sizes64 ? kMax32 : std::uint32_t(record.compressedSize));
        put32(header, sizes64 ? kMax32 : std::uint32_t(record.size));
        put16(header, std::uint16_t(record.name.size()));
        put16(header, std::uint16_t(extra.size()));
        put16(header, 0); // entry comment
        put16(header, 0); // disk
        put16(header, 0); // internal attributes
        put32(header, utf8 ? kUnixFileAttributes : kDosArchiveAttribute);
        put32(header, offset64 ? kMax32 : std::uint32_t(record.localOffset));
        header.append(record.name);
        header.append(extra);
        if (!put(header))
            return false;
    }
    centralSize_ = position_ - centralOffset_;
    // Kept so that rewriteComment can write the end records again in place.
    endRecordsOffset_ = position_;
    return put(endRecords(comment)) && flush();
}

QByteArray ZipWriter::endRecords(const QByteArray& comment) const
{
    const std::uint64_t count = central_.size();
    // The ZIP64 end record and locator are written only when a classic field would overflow. For
    // example, 70000 entries store 65535 in both 16-bit counts and the real count in the ZIP64
    // record.
    const bool zip64 = count >= kMax16 || centralSize_ >= kMax32 || centralOffset_ >= kMax32;
    QByteArray out;
    if (zip64) {
        const std::uint64_t zip64EndOffset = endRecordsOffset_;
        put32(out, 0x06064b50);
        put64(out, 44); // size of the rest of this record
        put16(out, kMadeBy);
        put16(out, kVersionZip64);
        put32(out, 0); // this disk
        put32(out, 0); // disk of the central directory
        put64(out, count);
        put64(out, count);
        put64(out, centralSize_);
        put64(out, centralOffset_);
        // The locator points back to the ZIP64 end record, which starts where these records start.
        put32(out, 0x07064b50);
        put32(out, 0); // disk of the ZIP64 end record
        put64(out, zip64EndOffset);
        put32(out, 1); // number of disks
    }
    // The comment length is a 16-bit field, so the comment is cut to 65535 bytes.
    const QByteArray text = comment.left(kMax16);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count >= kMax16 ? kMax16 : std::uint16_t(count));
    put16(out, count >= kMax16 ? kMax16 : std::uint16_t(count));
    put32(out, clamp32(centralSize_));
    put32(out, clamp32(centralOffset_));
    put16(out, std::uint16_t(text.size()));
    out.append(text);
    return out;
}

// Relies on the endRecordsOffset_ set by finish. The records are rewritten in place and the file
// is cut right after them, so a shorter comment leaves no old tail.
bool ZipWriter::rewriteComment(const QByteArray& comment)
{
    const QByteArray records = endRecords(comment);
    const std::uint64_t end = endRecordsOffset_ + std::uint64_t(records.size());
    if (!writeAt(endRecordsOffset_, records))
        return false;
    if (::ftruncate(fd_, off_t(end)) != 0 || ::lseek(fd_, off_t(end), SEEK_SET) < 0)
        return fail(errno);
    position_ = end;
    return true;
}

} // namespace LogArchive
