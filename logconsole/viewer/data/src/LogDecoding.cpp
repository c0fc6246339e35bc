#include "viewer/LogDecoding.h"

#include "viewer/ByteSearch.h"

#include <array>

namespace {
// Tells whether bytes of an unfinished character are still held (a cut UTF-8 sequence, the odd
// last byte of UTF-16): at the end of a line they stand for one replacement character.
class HeldBytes : public QStringDecoder {
public:
    static bool of(const QStringDecoder& d) { return static_cast<const HeldBytes&>(d).state.remainingChars > 0; }
};

QStringDecoder decoderFor(LogEncoding e)
{
    // The mark was removed already; one at the start of a line is text.
    const auto flags = QStringConverter::Flag::ConvertInitialBom;
    switch (e) {
    case LogEncoding::Utf8: return QStringDecoder(QStringConverter::Utf8, flags);
    case LogEncoding::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE, flags);
    case LogEncoding::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE, flags);
    case LogEncoding::Ansi: break;
    }
    return QStringDecoder("windows-1252", flags);
}

// windows-1252 gives one character per byte whatever comes around it, so a table built once
// from the converter decodes exactly as it does, and several times faster.
const std::array<char16_t, 256>& ansiTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QStringDecoder d("windows-1252");
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString s = d.decode(QByteArrayView(&c, 1));
            t[size_t(b)] = s.isEmpty() ? char16_t(QChar::ReplacementCharacter) : s.at(0).unicode();
            d.resetState();
        }
        return t;
    }();
    return table;
}

// Bytes above 0x7F or a tab: the plain widening does not apply.
bool plainAscii(QByteArrayView bytes)
{
    unsigned char high = 0, tab = 0;
    for (char c : bytes) {
        high |= uchar(c) & 0x80;
        tab |= c == '\t';
    }
    return !high && !tab;
}

void expandTabs(QString* out)
{
    const qsizetype tabs = out->count(u'\t');
    if (tabs == 0) return;
    const qsizetype n = out->size();
    out->resize(n + 3 * tabs);
    QChar* at = out->data();
    // Widen in place from the back so that nothing is overwritten before it is moved.
    qsizetype to = n + 3 * tabs;
    for (qsizetype from = n; from-- > 0;) {
        if (at[from] == u'\t') {
            for (int k = 0; k < 4; ++k) at[--to] = u' ';
        } else {
            at[--to] = at[from];
        }
    }
}
}  // namespace

ByteOrderMark detectByteOrderMark(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF")) return {LogEncoding::Utf8, 3};
    if (head.startsWith("\xFF\xFE")) return {LogEncoding::Utf16LE, 2};
    if (head.startsWith("\xFE\xFF")) return {LogEncoding::Utf16BE, 2};
    return {LogEncoding::Ansi, 0};
}

LineDecoder::LineDecoder(LogEncoding encoding)
    : encoding_(encoding),
      decoder_(decoderFor(encoding == LogEncoding::Ansi ? LogEncoding::Utf8 : encoding))
{
    if (encoding_ == LogEncoding::Ansi) ansiTable();
}

bool LineDecoder::decodeUtf8Line(QByteArrayView bytes, QString* out)
{
    // Strict: an error, or a sequence the line's end cuts, means the windows-1252 writer.
    decoder_.resetState();
    out->resize(decoder_.requiredSpace(bytes.size()));
    QChar* start = out->data();
    QChar* end = decoder_.appendToBuffer(start, bytes);
    if (decoder_.hasError() || HeldBytes::of(decoder_)) return false;
    out->resize(end - start);
    return true;
}

void LineDecoder::decode(QByteArrayView bytes, QString* out)
{
    const qsizetype n = bytes.size();
    if (codeUnitBytes(encoding_) == 1 && plainAscii(bytes)) {
        // Most log lines: ASCII reads the same in every encoding here.
        out->resize(n);
        char16_t* d = reinterpret_cast<char16_t*>(out->data());
        const char* s = bytes.data();
        for (qsizetype i = 0; i < n; ++i) d[i] = char16_t(uchar(s[i]));
        return;
    }
    if (encoding_ == LogEncoding::Ansi && decodeUtf8Line(bytes, out)) {
        // Written by a tool that speaks UTF-8 without a mark.
    } else if (encoding_ == LogEncoding::Ansi) {
        const auto& table = ansiTable();
        out->resize(n);
        char16_t* d = reinterpret_cast<char16_t*>(out->data());
        const char* s = bytes.data();
        for (qsizetype i = 0; i < n; ++i) d[i] = table[uchar(s[i])];
    } else {
        decoder_.resetState();
        out->resize(decoder_.requiredSpace(n) + 1);
        QChar* start = out->data();
        QChar* end = decoder_.appendToBuffer(start, bytes);
        if (HeldBytes::of(decoder_)) *end++ = QChar::ReplacementCharacter;
        out->resize(end - start);
    }
    expandTabs(out);
}

QByteArrayView withoutLineBreak(QByteArrayView bytes, LogEncoding encoding)
{
    const int unit = codeUnitBytes(encoding);
    auto last = [&](char16_t c) {
        if (bytes.size() < unit) return false;
        const char* p = bytes.data() + bytes.size() - unit;
        if (unit == 1) return *p == char(c);
        const char16_t u = encoding == LogEncoding::Utf16LE ? char16_t(uchar(p[0]) | uchar(p[1]) << 8)
                                                             : char16_t(uchar(p[1]) | uchar(p[0]) << 8);
        return u == c;
    };
    if (last(u'\n')) {
        bytes.chop(unit);
        if (last(u'\r')) bytes.chop(unit);
    } else if (last(u'\r')) {
        bytes.chop(unit);
    }
    return bytes;
}

LineSplitter::LineSplitter(FileOffset first, LogEncoding encoding, bool skipLeadingLf)
    : encoding_(encoding),
      unit_(codeUnitBytes(encoding)),
      next_(first.value),
      lineStart_(first.value),
      textEnd_(first.value),
      afterCr_(skipLeadingLf),
      bytePath_(activeBytePath())
{
}

char16_t LineSplitter::unitAt(const char* d) const
{
    if (unit_ == 1) return char16_t(uchar(*d));
    return encoding_ == LogEncoding::Utf16LE ? char16_t(uchar(d[0]) | uchar(d[1]) << 8)
                                             : char16_t(uchar(d[1]) | uchar(d[0]) << 8);
}

qsizetype LineSplitter::findBreak(const char* d, qsizetype from, qsizetype n) const
{
    if (unit_ == 1) return FindLineBreak(d, from, n, bytePath_);
    for (qsizetype i = from; i + 1 < n + 1 && i < n; i += 2) {
        const char16_t c = unitAt(d + i);
        if (c == u'\n' || c == u'\r' || c == 0) return i;
    }
    return n;
}
