#pragma once
// Line indexes are 0-based inside the viewer; the gutter shows index + 1. Distinct types keep
// them apart from columns, character offsets and byte offsets in the file.

#include <QtGlobal>
#include <compare>

struct LineIndex {
    qsizetype value = 0;
    constexpr LineIndex() = default;
    constexpr explicit LineIndex(qsizetype v) : value(v) {}
    friend constexpr auto operator<=>(LineIndex, LineIndex) = default;
    constexpr LineIndex next() const { return LineIndex(value + 1); }
};

// A place in the text: line and column (UTF-16 code units from the line's start).
struct TextPosition {
    LineIndex line;
    qsizetype column = 0;
    friend constexpr auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

// A byte position in a log file; 64 bits, logs pass 4 GiB.
struct FileOffset {
    qint64 value = 0;
    constexpr FileOffset() = default;
    constexpr explicit FileOffset(qint64 v) : value(v) {}
    friend constexpr auto operator<=>(FileOffset, FileOffset) = default;
};
