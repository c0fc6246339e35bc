#include "viewer/LogDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {
// Bytes are decoded a piece at a time so that the raw file and its UTF-16 text never sit in
// memory together: a log of 100 MB would otherwise cost 300 MB at the peak.
constexpr qsizetype ChunkBytes = 1 << 20;

struct Bom {
    LogEncoding encoding;
    qsizetype length;
};

Bom detectBom(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF")) return {LogEncoding::Utf8, 3};
    if (head.startsWith("\xFF\xFE")) return {LogEncoding::Utf16LE, 2};
    if (head.startsWith("\xFE\xFF")) return {LogEncoding::Utf16BE, 2};
    return {LogEncoding::Ansi, 0};
}

// Tells whether bytes of an unfinished character are still held (a cut UTF-8 sequence, the odd
// last byte of UTF-16): at the end of the file they stand for one replacement character.
class Decoder : public QStringDecoder {
public:
    Decoder() = default;
    Decoder(QStringDecoder&& d) : QStringDecoder(std::move(d)) {}
    bool holdsBytes() const { return state.remainingChars > 0; }
};

QStringDecoder decoderFor(LogEncoding e)
{
    // The mark was removed already; a second one is text.
    const auto flags = QStringConverter::Flag::ConvertInitialBom;
    switch (e) {
    case LogEncoding::Utf8: return QStringDecoder(QStringConverter::Utf8, flags);
    case LogEncoding::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE, flags);
    case LogEncoding::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE, flags);
    case LogEncoding::Ansi: break;
    }
    return QStringDecoder("windows-1252", flags);
}

// Decodes into the final buffer and finds the lines there: tabs become four spaces, the
// text stops at a NUL, CR LF / CR / LF end lines.
class StreamDecoder {
public:
    explicit StreamDecoder(qsizetype expectedBytes) : expected_(expectedBytes) {}

    bool ended() const { return ended_; }

    void feed(QByteArrayView bytes)
    {
        if (!started_) {
            // The mark needs the first bytes; hold back a very short first piece.
            head_.append(bytes.data(), bytes.size());
            if (head_.size() < 3) return;
            start();
            bytes = QByteArrayView(head_);
        }
        decodeChunk(bytes);
        head_.clear();
    }

    DecodedLog finish()
    {
        if (!started_) {
            start();
            decodeChunk(QByteArrayView(head_));
        }
        // Bytes of an unfinished character at the very end stand for one replacement character.
        if (!ended_ && decoder_.holdsBytes()) {
            reserve(1);
            log_.text.data()[size_] = QChar::ReplacementCharacter;
            findLines(size_, 1);
        }
        // A final line break adds no empty line; an empty text has no line at all.
        if (lineStart_ < size_) log_.lines.push_back({lineStart_, size_ - lineStart_});
        log_.text.truncate(size_);
        return std::move(log_);
    }

private:
    void start()
    {
        started_ = true;
        const Bom bom = detectBom(QByteArrayView(head_));
        decoder_ = decoderFor(bom.encoding);
        head_.remove(0, bom.length);
        const bool utf16 = bom.encoding == LogEncoding::Utf16LE || bom.encoding == LogEncoding::Utf16BE;
        log_.text.resize(utf16 ? expected_ / 2 + 1 : expected_ + 1);
        log_.lines.reserve(size_t(expected_ / 64));
    }

    // Room for `more` characters after what is written; a file that grew needs more.
    void reserve(qsizetype more)
    {
        if (log_.text.size() - size_ >= more) return;
        log_.text.resize(std::max(size_ + more, log_.text.size() + log_.text.size() / 2));
    }

    void decodeChunk(QByteArrayView bytes)
    {
        if (ended_ || bytes.isEmpty()) return;
        reserve(decoder_.requiredSpace(bytes.size()));
        QChar* at = log_.text.data() + size_;
        qsizetype n = decoder_.appendToBuffer(at, bytes) - at;
        const qsizetype tabs = QStringView(at, n).count(u'\t');
        if (tabs > 0) {
            reserve(n + 3 * tabs);
            at = log_.text.data() + size_;
            // Widen in place from the back so that nothing is overwritten before it is moved.
            qsizetype to = n + 3 * tabs;
            for (qsizetype from = n; from-- > 0;) {
                if (at[from] == u'\t') {
                    for (int k = 0; k < 4; ++k) at[--to] = u' ';
                } else {
                    at[--to] = at[from];
                }
            }
            n += 3 * tabs;
        }
        findLines(size_, n);
    }

    void findLines(qsizetype from, qsizetype n)
    {
        const char16_t* d = reinterpret_cast<const char16_t*>(log_.text.constData());
        const qsizetype end = from + n;
        qsizetype i = from;
        if (afterCr_ && n > 0) {
            // A CR LF cut by the piece boundary: its LF opens this piece.
            afterCr_ = false;
            if (d[i] == u'\n') lineStart_ = ++i;
        }
        for (; i < end; ++i) {
            const char16_t c = d[i];
            if (c > u'\r') continue;
            if (c == u'\0') {
                size_ = i;
                ended_ = true;
                return;
            }
            if (c != u'\n' && c != u'\r') continue;
            log_.lines.push_back({lineStart_, i - lineStart_});
            if (c == u'\r') {
                if (i + 1 == end) afterCr_ = true;
                else if (d[i + 1] == u'\n') ++i;
            }
            lineStart_ = i + 1;
        }
        size_ = end;
    }

    qsizetype expected_;
    bool started_ = false;
    bool ended_ = false;
    bool afterCr_ = false;
    qsizetype size_ = 0;       // characters written to log_.text
    qsizetype lineStart_ = 0;  // where the line being read began
    QByteArray head_;
    Decoder decoder_;
    DecodedLog log_;
};
}  // namespace

DecodedLog decodeLogBytes(const QByteArray& bytes)
{
    StreamDecoder decoder(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += ChunkBytes)
        decoder.feed(QByteArrayView(bytes).sliced(at, std::min(ChunkBytes, bytes.size() - at)));
    return decoder.finish();
}

bool readLogFile(const QString& path, DecodedLog* out)
{
    if (QFileInfo(path).isDir()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The log is what the file holds when it is opened: a file that a writer keeps extending
    // is read up to that size, one that shrinks meanwhile up to its new end.
    const qint64 size = file.isSequential() ? -1 : file.size();
    StreamDecoder decoder(std::max<qint64>(size, 0));
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    for (qint64 left = size; left != 0;) {
        const qint64 want = left < 0 ? chunk.size() : std::min<qint64>(left, chunk.size());
        const qint64 got = file.read(chunk.data(), want);
        if (left > 0 && got > 0) left -= got;
        if (got < 0) return false;
        if (got == 0) break;
        decoder.feed(QByteArrayView(chunk.constData(), got));
        if (decoder.ended()) break;  // the text stops at a NUL
    }
    *out = decoder.finish();
    return true;
}
