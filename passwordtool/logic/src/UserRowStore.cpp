/*
 * Keeps user rows packed as bytes in large blocks that never move, with a small Record per row
 * holding its state and where its bytes start. append turns the caption and the seven further
 * texts into UTF-8 and writes eight varint lengths followed by the eight texts. text walks those
 * lengths to find one text, which row and columnText decode back into QStrings. reorder permutes
 * only the Records and leaves the bytes in place.
 */
#include "passwordtool/UserRowStore.h"


#include <algorithm>
#include <cstring>

namespace PasswordTool {

namespace {

// Blocks are filled one after the other and never move, so appending never
// copies what is already held.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr int kTexts = 8; // the caption, then the seven further texts

// Lengths are written as base-128 varints ahead of the texts.
void PutLength(char*& out, std::size_t n)
{
    // Low seven bits go first, with the top bit set on every byte but the last: 300 is written as
    // 0xAC 0x02.
    while (n >= 0x80) {
        *out++ = static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *out++ = static_cast<char>(n);
}

std::size_t GetLength(const char*& in)
{
    std::size_t n = 0;
    // Reads until a byte without the top bit and checks no end, so the bytes must come from
    // PutLength.
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        n |= static_cast<std::size_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return n;
    }
}

const QString& Text(const UserRow& row, int which)
{
    return which == 0 ? row.caption : row.further[static_cast<std::size_t>(which - 1)];
}

} // namespace

void UserRowStore::clear()
{
    records_.clear();
    // Asks the vector to give back its capacity, which heldBytes counts.
    records_.shrink_to_fit();
    blocks_.clear();
    blockSizes_.clear();
    used_ = 0;
}

char* UserRowStore::reserve(std::size_t bytes, Record* record)
{
    // A record that does not fit starts a new block, and the old block's tail stays unused; a
    // record larger than kBlockBytes gets a block of exactly its size.
    if (blocks_.empty() || used_ + bytes > blockSizes_.back()) {
        const std::size_t size = std::max(kBlockBytes, bytes);
        blocks_.push_back(std::make_unique<char[]>(size));
        blockSizes_.push_back(size);
        used_ = 0;
    }
    record->block = static_cast<std::uint32_t>(blocks_.size() - 1);
    record->offset = static_cast<std::uint32_t>(used_);
    char* at = blocks_.back().get() + used_;
    used_ += bytes;
    return at;
}

void UserRowStore::append(const UserRow& row)
{
    QByteArray utf8[kTexts];
    std::size_t bytes = 0;
    for (int i = 0; i < kTexts; ++i) {
        utf8[i] = Text(row, i).toUtf8();
        // A std::size_t length takes at most ten varint bytes, so this is the most the record can
        // need.
        bytes += static_cast<std::size_t>(utf8[i].size()) + 10; // room for the varint
    }
    Record record;
    record.state = row.state;
    char* out = reserve(bytes, &record);
    char* const start = out;
    for (const QByteArray& t : utf8)
        PutLength(out, static_cast<std::size_t>(t.size()));
    for (const QByteArray& t : utf8) {
        std::memcpy(out, t.constData(), static_cast<std::size_t>(t.size()));
        out += t.size();
    }
    // This holds only because nothing was reserved in between. For example, 100 text bytes reserve
    // 180, eight one-byte lengths make 108 written, and 72 go back to the block.
    used_ -= bytes - static_cast<std::size_t>(out - start); // give back the unused room
    records_.push_back(record);
}

std::pair<const char*, std::size_t> UserRowStore::text(const Record& record, int which) const
{
    // All eight lengths are read before skipping to text which; which is not checked and must be 0
    // to 7.
    const char* in = blocks_[record.block].get() + record.offset;
    std::size_t lengths[kTexts];
    for (std::size_t& n : lengths)
        n = GetLength(in);
    for (int i = 0; i < which; ++i)
        in += lengths[i];
    return {in, lengths[which]};
}

UserRow UserRowStore::row(std::size_t index) const
{
    const Record& record = records_[index];
    UserRow row;
    for (int i = 0; i < kTexts; ++i) {
        const auto [data, size] = text(record, i);
        QString value = QString::fromUtf8(data, static_cast<qsizetype>(size));
        if (i == 0)
            row.caption = std::move(value);
        else
            row.further[static_cast<std::size_t>(i - 1)] = std::move(value);
    }
    row.state = record.state;
    return row;
}

QString UserRowStore::columnText(std::size_t index, int column) const
{
    // As ColumnText: the caption for 0 and for anything out of range.
    const int which = column <= 0 || column >= kTexts ? 0 : column;
    const auto [data, size] = text(records_[index], which);
    return QString::fromUtf8(data, static_cast<qsizetype>(size));
}

// order lists old indices, and the new list takes its size; a repeated index makes two records
// share the same bytes.
void UserRowStore::reorder(const std::vector<int>& order)
{
    std::vector<Record> sorted;
    sorted.reserve(records_.size());
    for (int i : order)
        sorted.push_back(records_[static_cast<std::size_t>(i)]);
    records_ = std::move(sorted);
}

std::size_t UserRowStore::heldBytes() const
{
    // Counts whole blocks and record capacity, not the bytes in use.
    std::size_t n = records_.capacity() * sizeof(Record);
    for (std::size_t size : blockSizes_)
        n += size;
    return n;
}

} // namespace PasswordTool
