#pragma once
// Turning a log file's bytes into lines: the byte-order mark's encoding; without one, each line
// that is valid UTF-8 holding bytes over 0x7F as UTF-8 and every other line as windows-1252
// (Windows writers use the ANSI code page, Linux ones UTF-8, and one log may hold both). NUL
// ends the text, CR LF / CR / LF break lines, each tab reads as four spaces. The bytes come block by block, so a file is
// never held whole; a line is decoded on its own from its bytes whenever it is needed.

#include "viewer/LineNumber.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

enum class LogEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct ByteOrderMark {
    LogEncoding encoding = LogEncoding::Ansi;
    qsizetype length = 0;
};

// The first bytes of a file (up to three) tell the encoding; no mark means Ansi: windows-1252
// line by line, unless a line is UTF-8.
ByteOrderMark detectByteOrderMark(QByteArrayView head);

inline int codeUnitBytes(LogEncoding e)
{
    return e == LogEncoding::Utf16LE || e == LogEncoding::Utf16BE ? 2 : 1;
}

// Decodes the bytes of one line, its break left out: tabs become four spaces, and bytes of an
// unfinished character at its end stand for one replacement character.
class LineDecoder {
public:
    explicit LineDecoder(LogEncoding encoding = LogEncoding::Ansi);
    LineDecoder(const LineDecoder&) = delete;
    LineDecoder& operator=(const LineDecoder&) = delete;

    // Writes into *out, reusing its storage: the indexing pass decodes every line of a log.
    void decode(QByteArrayView bytes, QString* out);
    QString decode(QByteArrayView bytes)
    {
        QString s;
        decode(bytes, &s);
        return s;
    }

private:
    // For a line of an Ansi log: true, with *out set, when its bytes are valid UTF-8.
    bool decodeUtf8Line(QByteArrayView bytes, QString* out);

    LogEncoding encoding_;
    QStringDecoder decoder_;  // UTF-8 for an Ansi log's lines that are UTF-8
};

// The bytes of a line without its break (CR LF, CR or LF at the end).
QByteArrayView withoutLineBreak(QByteArrayView bytes, LogEncoding encoding);

// Finds the lines in bytes that come block by block, from a known point of the file on.
enum class BytePath; // LogByteIndex.h

// Each line is handed over as its start offset and its bytes without the break. A NUL ends
// the text; a CR at the end of a block waits for the next one to know whether LF follows.
class LineSplitter {
public:
    // skipLeadingLf: the bytes before `first` ended with a CR, whose LF may open these.
    LineSplitter(FileOffset first, LogEncoding encoding, bool skipLeadingLf = false);

    // onLine(FileOffset start, QByteArrayView bytesWithoutBreak)
    template <class OnLine>
    void feed(QByteArrayView block, OnLine&& onLine);
    // The end of the bytes: a last line without a break is a line too.
    template <class OnLine>
    void finish(OnLine&& onLine);

    bool ended() const { return ended_; }                // a NUL was met
    FileOffset textEnd() const { return FileOffset(textEnd_); }  // just after the text's last byte
    // Where the line not yet handed over begins: the end of the last line handed over.
    FileOffset pendingLineStart() const { return FileOffset(lineStart_); }
    bool endsAfterCr() const { return afterCr_; }
    bool lastLineOpen() const { return lastOpen_; }       // after finish: the last line had no break
    LogEncoding encoding() const { return encoding_; }

private:
    // Position of the next CR, LF or NUL code unit in [from, n), or n.
    qsizetype findBreak(const char* d, qsizetype from, qsizetype n) const;
    char16_t unitAt(const char* d) const;

    LogEncoding encoding_;
    int unit_;
    qint64 next_;          // file offset of the next byte to come
    qint64 lineStart_;     // file offset where the line being read began
    qint64 textEnd_;
    bool afterCr_;
    bool ended_ = false;
    bool lastOpen_ = false;
    BytePath bytePath_;    // the byte pass's choice when the splitter was made
    QByteArray carry_;     // bytes of the unfinished line, when it spans blocks
};

template <class OnLine>
void LineSplitter::feed(QByteArrayView block, OnLine&& onLine)
{
    if (ended_ || block.isEmpty()) return;
    // Lines within a block are handed over in place, without a copy; a line cut by the block
    // boundary is joined in carry_.
    const char* d = block.data();
    qsizetype n = block.size();
    qsizetype pos = 0;
    const qint64 base = next_;
    if (unit_ == 2) {
        // A UTF-16 code unit may itself be cut: work on the joined bytes.
        const qsizetype scannedFrom = carry_.size() - carry_.size() % unit_;
        carry_.append(block.data(), block.size());
        next_ += block.size();
        const char* c = carry_.constData();
        const qsizetype cn = carry_.size() - carry_.size() % unit_;
        qsizetype from = scannedFrom;
        qsizetype lineAt = 0;
        if (afterCr_ && cn > 0) {
            afterCr_ = false;
            if (unitAt(c) == u'\n') {
                lineAt = from = unit_;
                lineStart_ += unit_;
            }
        }
        while (true) {
            const qsizetype b = findBreak(c, from, cn);
            if (b == cn) break;
            const char16_t u = unitAt(c + b);
            if (u == 0) {
                if (b > lineAt) onLine(FileOffset(lineStart_), QByteArrayView(c + lineAt, b - lineAt));
                textEnd_ = lineStart_ + (b - lineAt);
                ended_ = true;
                carry_.clear();
                return;
            }
            onLine(FileOffset(lineStart_), QByteArrayView(c + lineAt, b - lineAt));
            qsizetype after = b + unit_;
            if (u == u'\r') {
                if (after == cn) afterCr_ = true;
                else if (unitAt(c + after) == u'\n') after += unit_;
            }
            lineStart_ += after - lineAt;
            lineAt = from = after;
        }
        textEnd_ = next_ - (carry_.size() - cn);
        carry_.remove(0, lineAt);
        return;
    }
    next_ += n;
    if (afterCr_) {
        afterCr_ = false;
        if (d[0] == '\n') {
            pos = 1;
            lineStart_ = base + 1;
        }
    }
    qsizetype lineAt = pos;
    while (true) {
        const qsizetype b = findBreak(d, pos, n);
        if (b == n) break;
        QByteArrayView bytes(d + lineAt, b - lineAt);
        if (!carry_.isEmpty()) {
            carry_.append(bytes.data(), bytes.size());
            bytes = QByteArrayView(carry_);
        }
        const char ch = d[b];
        if (ch == 0) {
            // Text that ends right after a break adds no empty line.
            if (!bytes.isEmpty()) onLine(FileOffset(lineStart_), bytes);
            textEnd_ = base + b;
            ended_ = true;
            carry_.truncate(0);
            return;
        }
        onLine(FileOffset(lineStart_), bytes);
        carry_.truncate(0);
        qsizetype after = b + 1;
        if (ch == '\r') {
            if (after == n) afterCr_ = true;
            else if (d[after] == '\n') ++after;
        }
        lineStart_ = base + after;
        lineAt = pos = after;
    }
    textEnd_ = base + n;
    carry_.append(d + lineAt, n - lineAt);
}

template <class OnLine>
void LineSplitter::finish(OnLine&& onLine)
{
    if (ended_) return;
    if (!carry_.isEmpty()) {
        // An odd last byte of UTF-16 belongs to the last line: the decoder shows it replaced.
        onLine(FileOffset(lineStart_), QByteArrayView(carry_));
        textEnd_ = lineStart_ + carry_.size();
        lastOpen_ = true;
        carry_.clear();
    }
}
