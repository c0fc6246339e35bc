#pragma once
// What every target shares: a check that prints what differs and aborts (so libFuzzer keeps
// the input), a reader of the input's leading choice bytes, and one scratch file per process.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace Fuzz {

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "\n==== fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// FUZZ_CHECK(cond, stream-expression): on a false cond, prints the expression and the stream.
#define FUZZ_CHECK(cond, msg)                                                                   \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::ostringstream fuzzOut_;                                                        \
            fuzzOut_ << #cond << " at " << __FILE__ << ':' << __LINE__ << "\n" << msg;          \
            ::Fuzz::fail(fuzzOut_.str());                                                       \
        }                                                                                       \
    } while (0)

// Printable form of bytes or text for the failure messages.
inline std::string show(const QByteArray& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}
inline std::string show(const QString& text)
{
    std::string out;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += char(c);
        } else {
            char hex[9];
            std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(c));
            out += hex;
        }
    }
    return out;
}

// The input, read from the front: a few bytes choose how the target runs, the rest is data.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The next byte, or 0 when the input is used up.
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    QByteArray rest()
    {
        const QByteArray out(reinterpret_cast<const char*>(data_ + pos_), qsizetype(size_ - pos_));
        pos_ = size_;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A small generator of block sizes and choices, seeded from the input so runs repeat.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : s_(seed * 2654435761u + 1) {}
    std::uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // In [1, n].
    std::uint32_t upTo(std::uint32_t n) { return 1 + next() % n; }

private:
    std::uint32_t s_;
};

// A file of this process, rewritten for each input (the readers under test need a real file).
QString scratchFile(const char* suffix, const QByteArray& bytes);

} // namespace Fuzz
