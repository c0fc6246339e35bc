#pragma once

// The result list's rows, packed: a domain of tens of thousands of users must
// not cost more than the directory's own answer. Each row's eight texts sit
// side by side in UTF-8 in large blocks, behind a 16-byte record; a row is
// unpacked only when it is shown, sorted or opened. Eight QStrings per row
// took about 700 bytes, three times the LDIF of the same attributes.

#include "passwordtool/SearchRows.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PasswordTool {

class UserRowStore {
public:
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    void clear();

    void append(const UserRow& row);
    UserRow row(std::size_t index) const;
    // The row's text in a list column (as ColumnText gives it).
    QString columnText(std::size_t index, int column) const;
    const AccountState& state(std::size_t index) const { return records_[index].state; }
    void setState(std::size_t index, const AccountState& state) { records_[index].state = state; }

    // Puts the rows in the order given: row i becomes the row at order[i].
    void reorder(const std::vector<int>& order);

    // Bytes held, blocks and records together.
    std::size_t heldBytes() const;

private:
    struct Record {
        std::uint32_t block = 0;
        std::uint32_t offset = 0; // where its lengths, then its texts, start
        AccountState state;
    };
    // Text i of the record: its UTF-8 bytes.
    std::pair<const char*, std::size_t> text(const Record& record, int which) const;
    char* reserve(std::size_t bytes, Record* record);

    std::vector<Record> records_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::size_t> blockSizes_;
    std::size_t used_ = 0; // in the last block
};

} // namespace PasswordTool
