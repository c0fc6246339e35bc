#include "viewer/LogDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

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

// Turns decoded text into the line buffer: breaks out, tabs as four spaces, stop at NUL.
class LineBuilder {
public:
    explicit LineBuilder(qsizetype expectedChars)
    {
        log_.text.reserve(expectedChars);
        log_.starts.push_back(0);
    }
    bool ended() const { return ended_; }

    void append(const QChar* data, qsizetype n)
    {
        qsizetype segment = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = data[i].unicode();
            if (c > u'\r') {
                afterCr_ = false;
                continue;
            }
            if (c != u'\0' && c != u'\t' && c != u'\n' && c != u'\r') {
                afterCr_ = false;
                continue;
            }
            log_.text.append(data + segment, i - segment);
            segment = i + 1;
            if (c == u'\0') {
                ended_ = true;
                return;
            }
            if (c == u'\t') {
                log_.text.append(QLatin1StringView("    "));
                afterCr_ = false;
            } else if (c == u'\n' && afterCr_) {
                afterCr_ = false;  // second half of CR LF
            } else {
                log_.starts.push_back(log_.text.size());
                afterCr_ = c == u'\r';
            }
        }
        log_.text.append(data + segment, n - segment);
    }

    DecodedLog finish()
    {
        // A final line break adds no empty line; an empty text has no line at all.
        if (log_.starts.back() == log_.text.size()) log_.starts.pop_back();
        log_.starts.shrink_to_fit();
        return std::move(log_);
    }

private:
    DecodedLog log_;
    bool afterCr_ = false;
    bool ended_ = false;
};

class StreamDecoder {
public:
    explicit StreamDecoder(qsizetype expectedBytes) : expected_(expectedBytes) {}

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

    bool ended() const { return builder_ && builder_->ended(); }

    DecodedLog finish()
    {
        if (!started_) {
            start();
            decodeChunk(QByteArrayView(head_));
        }
        // Flush what the decoder holds back (a lone last byte of UTF-16, a cut UTF-8 sequence).
        if (!builder_->ended()) {
            if (decoder_.holdsBytes()) {
                const QChar replacement = QChar::ReplacementCharacter;
                builder_->append(&replacement, 1);
            }
        }
        return builder_->finish();
    }

private:
    void start()
    {
        started_ = true;
        const Bom bom = detectBom(QByteArrayView(head_));
        encoding_ = bom.encoding;
        decoder_ = decoderFor(bom.encoding);
        head_.remove(0, bom.length);
        const qsizetype expected = encoding_ == LogEncoding::Utf16LE || encoding_ == LogEncoding::Utf16BE
                                       ? expected_ / 2 + 1
                                       : expected_;
        builder_.emplace(expected);
    }

    void decodeChunk(QByteArrayView bytes)
    {
        if (builder_->ended() || bytes.isEmpty()) return;
        buffer_.resize(decoder_.requiredSpace(bytes.size()));
        QChar* end = decoder_.appendToBuffer(buffer_.data(), bytes);
        builder_->append(buffer_.data(), end - buffer_.data());
    }

    qsizetype expected_;
    bool started_ = false;
    QByteArray head_;
    LogEncoding encoding_ = LogEncoding::Ansi;
    Decoder decoder_;
    std::optional<LineBuilder> builder_;
    std::vector<QChar> buffer_;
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
