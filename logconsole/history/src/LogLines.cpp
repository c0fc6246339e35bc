#include "history/LogLines.h"

#include <QFile>
#include <QFileInfo>

namespace History {
namespace {

constexpr qsizetype kBlockBytes = 1 << 20;

} // namespace

LogTextEncoding DetectLogEncoding(QByteArrayView head, qsizetype* markLength)
{
    qsizetype length = 0;
    LogTextEncoding encoding = LogTextEncoding::Ansi;
    if (head.startsWith("\xEF\xBB\xBF")) {
        encoding = LogTextEncoding::Utf8;
        length = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        encoding = LogTextEncoding::Utf16LE;
        length = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        encoding = LogTextEncoding::Utf16BE;
        length = 2;
    }
    if (markLength)
        *markLength = length;
    return encoding;
}

LogLineSplitter::LogLineSplitter(Sink sink) : sink_(std::move(sink)) {}

void LogLineSplitter::start(QByteArrayView head)
{
    started_ = true;
    qsizetype mark = 0;
    // The mark was taken off; a second one is text.
    const auto flags = QStringConverter::Flag::ConvertInitialBom;
    switch (DetectLogEncoding(head, &mark)) {
    case LogTextEncoding::Utf8:
        decoder_ = QStringDecoder(QStringConverter::Utf8, flags);
        break;
    case LogTextEncoding::Utf16LE:
        decoder_ = QStringDecoder(QStringConverter::Utf16LE, flags);
        break;
    case LogTextEncoding::Utf16BE:
        decoder_ = QStringDecoder(QStringConverter::Utf16BE, flags);
        break;
    case LogTextEncoding::Ansi:
        decoder_ = QStringDecoder("windows-1252", flags);
        break;
    }
    head_.remove(0, mark);
}

void LogLineSplitter::addBytes(QByteArrayView bytes)
{
    if (ended_ || bytes.isEmpty())
        return;
    if (!started_) {
        // The mark needs the first three bytes; a very short first block waits.
        head_.append(bytes.data(), bytes.size());
        if (head_.size() < 3)
            return;
        start(QByteArrayView(head_));
        const QString text = decoder_.decode(QByteArrayView(head_));
        head_.clear();
        addText(text);
        return;
    }
    const QString text = decoder_.decode(bytes);
    addText(text);
}

void LogLineSplitter::emitLine(QStringView text)
{
    if (text.contains(u'\t')) {
        expanded_.clear();
        for (QChar c : text) {
            if (c == u'\t')
                expanded_.append(QLatin1String("    "));
            else
                expanded_.append(c);
        }
        text = expanded_;
    }
    sink_(next_++, text);
}

void LogLineSplitter::addText(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (afterCr_ && n > 0) {
        // A CR LF cut by the block boundary: its LF opens this block.
        afterCr_ = false;
        if (text[0] == u'\n')
            i = 1;
    }
    qsizetype start = i;
    const char16_t* d = text.utf16();
    for (; i < n; ++i) {
        const char16_t c = d[i];
        if (c > u'\r')
            continue;
        if (c == u'\0') {
            carry_.append(text.sliced(start, i - start));
            ended_ = true;
            return;
        }
        if (c != u'\n' && c != u'\r')
            continue;
        if (carry_.isEmpty()) {
            emitLine(text.sliced(start, i - start));
        } else {
            carry_.append(text.sliced(start, i - start));
            emitLine(carry_);
            carry_.clear();
        }
        if (c == u'\r') {
            if (i + 1 == n)
                afterCr_ = true;
            else if (d[i + 1] == u'\n')
                ++i;
        }
        start = i + 1;
    }
    carry_.append(text.sliced(start, n - start));
}

void LogLineSplitter::finish()
{
    if (!started_) {
        start(QByteArrayView(head_));
        const QString text = decoder_.decode(QByteArrayView(head_));
        head_.clear();
        addText(text);
    }
    if (!ended_ && decoder_.holdsBytes())
        carry_.append(QChar::ReplacementCharacter);
    if (!carry_.isEmpty())
        emitLine(carry_);
    carry_.clear();
}

ReadOutcome ReadLogLines(const QString& path, const LogLineSplitter::Sink& sink, const std::atomic<bool>* cancel)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return ReadOutcome::Failed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return ReadOutcome::Failed;
    LogLineSplitter splitter(sink);
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return ReadOutcome::Cancelled;
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return ReadOutcome::Failed;
        if (got == 0)
            break;
        splitter.addBytes(QByteArrayView(block.constData(), got));
        if (splitter.ended())
            break;
    }
    splitter.finish();
    return ReadOutcome::Done;
}

} // namespace History
