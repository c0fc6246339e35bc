#include "viewer/RtfWriter.h"

#include "viewer/LineSnapshot.h"
#include "viewer/LogViewer.h"

#include "shared/Utils.h"

#include <QSaveFile>

#include <functional>
#include <vector>

namespace {
// Renders pieces as RTF into a byte sink, a megabyte at a time for large logs.
class RtfRenderer {
public:
    RtfRenderer(const LogScanner& scanner, std::function<bool(const QByteArray&)> sink)
        : scanner_(scanner), sink_(std::move(sink))
    {
        for (int s = 0; s < scanner.styleCount(); ++s) {
            const PieceFormat f = scanner.format(quint8(s));
            formats_.push_back(f);
            colourIndex(f.text);
            colourIndex(f.background);
        }
        colourIndex(ViewerLook::Text);
    }

    // lines(onLine) hands over every line with its scanner state at its start, in order, and
    // returns false when it stopped early.
    using OnLine = std::function<bool(const QString&, ScanState)>;
    bool write(const std::function<bool(const OnLine&)>& lines)
    {
        out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}\n"
                "{\\colortbl;";
        for (const QColor& c : colours_)
            out_ += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green())
                    + "\\blue" + QByteArray::number(c.blue()) + ';';
        out_ += "}\n\\viewkind4\\pard\\plain\\f0\\fs16\\cf" + QByteArray::number(colourIndex(ViewerLook::Text))
                + '\n';
        bool ok = true;
        const bool whole = lines([&](const QString& text, ScanState start) {
            const ScanState end = scanner_.scanLine(text, start, [&](const LogPiece& p) {
                writePiece(QStringView(text).sliced(p.offset, p.length), p.style);
                if (out_.size() > (1 << 20)) ok = ok && flush();
            });
            out_ += "\\par\n";
            lastState_ = end;
            return ok;
        });
        if (!ok || !whole) return false;
        out_ += "}\n";
        return flush();
    }

    // State at the end of the last line written: the next line's start state.
    ScanState lastState() const { return lastState_; }

    bool write(const LogDocument& doc)
    {
        return write([&](const OnLine& onLine) {
            for (qsizetype i = 0; i < doc.lineCount(); ++i)
                if (!onLine(doc.line(LineIndex(i)), doc.stateAtStart(LineIndex(i)))) return false;
            return true;
        });
    }

private:
    int colourIndex(const QColor& c)
    {
        for (size_t i = 0; i < colours_.size(); ++i)
            if (colours_[i].rgb() == c.rgb()) return int(i) + 1;  // entry 0 is the automatic colour
        colours_.push_back(c);
        return int(colours_.size());
    }

    void writePiece(QStringView text, quint8 style)
    {
        const PieceFormat& f = formats_[style < formats_.size() ? style : 0];
        const bool plain = f.text == ViewerLook::Text && f.background == ViewerLook::Background
                           && f.style.bits == 0;
        if (!plain) {
            out_ += "{\\cf" + QByteArray::number(colourIndex(f.text));
            if (f.background != ViewerLook::Background) {
                // Word and LibreOffice read \highlight; \chcbpat serves readers that want shading.
                const QByteArray bg = QByteArray::number(colourIndex(f.background));
                out_ += "\\highlight" + bg + "\\chcbpat" + bg;
            }
            if (f.style.has(FontStyle::Bold)) out_ += "\\b";
            if (f.style.has(FontStyle::Italic)) out_ += "\\i";
            if (f.style.has(FontStyle::Underline)) out_ += "\\ul";
            if (f.style.has(FontStyle::StrikeOut)) out_ += "\\strike";
            out_ += ' ';
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'\\' || c == u'{' || c == u'}') {
                out_ += '\\';
                out_ += char(c);
            } else if (c >= 0x20 && c < 0x7F) {
                out_ += char(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                // RTF takes signed 16-bit numbers, so the two halves go one by one; one
                // fallback for the whole character.
                out_ += "\\u" + QByteArray::number(int(c) - 65536) + "?\\uc0\\u"
                        + QByteArray::number(int(text[++i].unicode()) - 65536) + "\\uc1 ";
            } else {
                bool inCodePage = false;
                const QByteArray ansi = Utils::ToAnsi(QString(QChar(c)), &inCodePage);
                if (inCodePage && c >= 0x80) {
                    appendHexByte(ansi.at(0));
                } else {
                    out_ += "\\u" + QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
                    appendFallback(c);
                }
            }
        }
        if (!plain) out_ += '}';
    }

    // \'xx: one byte of the document's code page, windows-1252.
    void appendHexByte(char byte)
    {
        static const char digits[] = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(byte);
        out_ += "\\'";
        out_ += digits[b >> 4];
        out_ += digits[b & 0xF];
    }

    // What a reader without Unicode shows after \uN: the letter without its accents when
    // windows-1252 has it (\u0141 gives L), else '?'.
    void appendFallback(char16_t c)
    {
        const QString base = QChar(c).decomposition();
        bool inCodePage = false;
        const QByteArray ansi = base.isEmpty() ? QByteArray() : Utils::ToAnsi(base.left(1), &inCodePage);
        const auto b = ansi.isEmpty() ? 0 : static_cast<unsigned char>(ansi.at(0));
        // Not a space (it would end \uN and be skipped) nor a digit (it would extend N).
        if (!inCodePage || b <= 0x20 || (b >= '0' && b <= '9') || b == '-' || b == '\\' || b == '{' || b == '}')
            out_ += '?';
        else if (b < 0x7F)
            out_ += char(b);
        else
            appendHexByte(char(b));
    }

    bool flush()
    {
        const bool ok = sink_(out_);
        out_.clear();
        return ok;
    }

    const LogScanner& scanner_;
    std::function<bool(const QByteArray&)> sink_;
    std::vector<PieceFormat> formats_;
    std::vector<QColor> colours_;
    QByteArray out_;
    ScanState lastState_;
};
}  // namespace

QByteArray LogRtf(const LogDocument& doc, const LogScanner& scanner)
{
    QByteArray all;
    RtfRenderer(scanner, [&](const QByteArray& b) {
        all += b;
        return true;
    }).write(doc);
    return all;
}

namespace {
// Through a temporary file beside path, renamed over it only once complete: a failed or
// cancelled export leaves neither a half file nor harm to a file already there.
RtfOutcome saveRtf(const QString& path, const std::function<bool(RtfRenderer&)>& render, const LogScanner& scanner,
                   const std::atomic<bool>* cancelled, QString* error)
{
    QSaveFile file(path);
    auto fail = [&] {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return RtfOutcome::Failed;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail();
    RtfRenderer renderer(scanner, [&](const QByteArray& b) { return file.write(b) == b.size(); });
    if (!render(renderer)) {
        if (cancelled && cancelled->load()) {
            file.cancelWriting();
            return RtfOutcome::Cancelled;
        }
        return fail();
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return RtfOutcome::Failed;
    }
    return RtfOutcome::Written;
}
}  // namespace

bool WriteLogRtf(const LogDocument& doc, const LogScanner& scanner, const QString& path, QString* error)
{
    return saveRtf(path, [&](RtfRenderer& r) { return r.write(doc); }, scanner, nullptr, error)
           == RtfOutcome::Written;
}

RtfOutcome WriteLogRtf(const LineSnapshot& lines, const LogScanner& scanner, const QString& path,
                       const std::atomic<bool>& cancelled, QString* error, const std::function<void(qint64)>& done)
{
    return saveRtf(
        path,
        [&](RtfRenderer& r) {
            return r.write([&](const RtfRenderer::OnLine& onLine) {
                // The states as the document keeps them: each line's start is the end of the
                // one before, from the first line's default on.
                ScanState state;
                return lines.forEach(cancelled, [&](qsizetype, const QString& text) {
                    if (!onLine(text, state)) return false;
                    state = r.lastState();
                    return true;
                }, done);
            });
        },
        scanner, &cancelled, error);
}

bool WriteLogRtf(const LogViewer& viewer, const QString& path, QString* error)
{
    return WriteLogRtf(viewer.document(), viewer.scanner(), path, error);
}
