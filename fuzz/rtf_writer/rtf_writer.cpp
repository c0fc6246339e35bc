// The RTF export of any lines, read back by a small RTF reader of its own: the output is
// 7-bit, its braces balance, and its text is the lines, each ended by \par.
#include "FuzzCheck.h"

#include "platform/windows_1252.h"
#include "viewer/LogDocument.h"
#include "viewer/RtfWriter.h"

#include <QStringList>

namespace {

// Reads the text of an RTF document as the writer makes it: groups, control words, \'hh,
// \uN with its fallback characters (\ucN), \par between lines; font and colour tables skipped.
class RtfText {
public:
    // Holds a reference, not a copy: the array must outlive the reader, as rtf does where the
    // reader is made.
    explicit RtfText(const QByteArray& rtf) : r_(rtf) {}

    // Parses from the current position to the end, so it is meant to be called once. It returns
    // one string per \par outside skipped groups and fails through Fuzz::fail on any structure the
    // writer should not produce.
    QStringList lines()
    {
        struct Group {
            int uc = 1;
            bool skip = false;
        };
        std::vector<Group> groups;
        QStringList out;
        QString line;
        int pendingSkip = 0;  // fallback characters still to drop after \uN
        // Only one top-level group is allowed; a second '{' at depth zero after it fails.
        bool sawRoot = false;
        // A character goes, in order: to nothing inside a skipped group, to the pending fallback
        // count, and only then to the line.
        auto text = [&](QChar c) {
            if (groups.empty()) Fuzz::fail("text outside the document's group at " + std::to_string(pos_));
            if (groups.back().skip) return;
            if (pendingSkip > 0) {
                --pendingSkip;
                return;
            }
            line += c;
        };
        while (pos_ < r_.size()) {
            const char c = r_[pos_++];
            if (c == '{') {
                if (groups.empty() && sawRoot) Fuzz::fail("a second top-level group");
                sawRoot = true;
                groups.push_back(groups.empty() ? Group{} : groups.back());
                // A brace ends any fallback still pending, so it is cleared at each one.
                pendingSkip = 0;
            } else if (c == '}') {
                if (groups.empty()) Fuzz::fail("a '}' closes nothing at " + std::to_string(pos_ - 1));
                groups.pop_back();
                pendingSkip = 0;
            } else if (c == '\r' || c == '\n') {
            } else if (c == '\\') {
                if (pos_ >= r_.size()) Fuzz::fail("a backslash ends the document");
                const char n = r_[pos_++];
                if (n == '\\' || n == '{' || n == '}') {
                    text(QChar(n));
                } else if (n == '\'') {
                    bool ok = false;
                    // Two hex digits give one byte, mapped through Windows-1252. For example \'e9
                    // gives byte 0xE9. Both ok and the length are checked, so a short tail fails.
                    const int b = r_.mid(pos_, 2).toInt(&ok, 16);
                    if (!ok || pos_ + 2 > r_.size()) Fuzz::fail("a bad \\' escape at " + std::to_string(pos_));
                    pos_ += 2;
                    text(QChar(platform::cp1252::ToUnicode(static_cast<unsigned char>(b))));
                } else if (n == '*') {
                    // \* marks the rest of the group as a destination to ignore.
                    if (!groups.empty()) groups.back().skip = true;
                } else if (std::isalpha(static_cast<unsigned char>(n))) {
                    QByteArray word(1, n);
                    while (pos_ < r_.size() && std::isalpha(static_cast<unsigned char>(r_[pos_]))) word += r_[pos_++];
                    QByteArray number;
                    if (pos_ < r_.size() && r_[pos_] == '-') number += r_[pos_++];
                    while (pos_ < r_.size() && std::isdigit(static_cast<unsigned char>(r_[pos_]))) number += r_[pos_++];
                    if (pos_ < r_.size() && r_[pos_] == ' ') ++pos_;
                    bool hasNumber = false;
                    const int value = number.toInt(&hasNumber);
                    if (groups.empty()) Fuzz::fail("a control word outside the document's group");
                    if (word == "par") {
                        if (!groups.back().skip) {
                            out << line;
                            line.clear();
                        }
                    } else if (word == "u") {
                        if (!hasNumber || value < -32768 || value > 65535) Fuzz::fail("\\u without a 16-bit number");
                        text(QChar(char16_t(value < 0 ? value + 65536 : value)));
                        // The next uc characters of this group are fallback. A \'hh counts as one,
                        // since it also goes through text.
                        pendingSkip = groups.back().uc;
                    } else if (word == "uc") {
                        groups.back().uc = value;
                    } else if (word == "fonttbl" || word == "colortbl") {
                        // The rest of a font or colour table group is dropped.
                        groups.back().skip = true;
                    } else if (word == "tab") {
                        text(QChar(u'\t'));
                    }
                } else {
                    // Any other control symbol fails, which holds the writer to \\, \{, \}, \' and
                    // \*.
                    Fuzz::fail(std::string("an unknown control symbol \\") + n);
                }
            } else {
                text(QChar(c));
            }
        }
        // Every group must be closed and every line ended by \par, or the document is rejected
        // here.
        if (!groups.empty()) Fuzz::fail("the document ends inside " + std::to_string(groups.size()) + " groups");
        if (!line.isEmpty()) Fuzz::fail("text after the last \\par: " + Fuzz::show(line));
        return out;
    }

private:
    const QByteArray& r_;
    qsizetype pos_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const QByteArray bytes = in.rest();
    // Lines as UTF-8, or as UTF-16 units (lone surrogates included, as an edit may hold).
    QString text;
    // An odd trailing byte is dropped by the halving. The units are taken as they are, surrogates
    // and all.
    if (mode & 1)
        text = QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    else
        text = QString::fromUtf8(bytes);
    QStringList lines;
    QString line;
    // CR and LF each end a line, so "a\r\nb" gives "a", "" and "b".
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r') {
            lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    // A trailing piece is kept if it has text, and an empty input still gives one empty line.
    // "a\n" gives ["a"]; "" gives [""].
    if (!line.isEmpty() || lines.isEmpty()) lines << line;

    const LogScanner scanner;
    LogDocument doc(&scanner);
    doc.insertLines(LineIndex(0), lines);
    FUZZ_CHECK(doc.lineCount() == lines.size(), "the document holds " << doc.lineCount() << " of " << lines.size() << " lines");
    const QByteArray rtf = LogRtf(doc, scanner);
    for (qsizetype i = 0; i < rtf.size(); ++i)
        FUZZ_CHECK(static_cast<unsigned char>(rtf[i]) < 0x80, "a byte over 0x7F at " << i << " of the RTF");
    const QStringList back = RtfText(rtf).lines();
    if (back != lines) {
        std::ostringstream os;
        os << back.size() << " lines read back of " << lines.size();
        // Names the first line that differs, then the whole RTF.
        for (qsizetype i = 0; i < std::min(back.size(), lines.size()); ++i)
            if (back[i] != lines[i]) {
                os << "; line " << i << " reads back as \"" << Fuzz::show(back[i]) << "\", written \"" << Fuzz::show(lines[i]) << '"';
                break;
            }
        Fuzz::fail(os.str() + "\nRTF: " + Fuzz::show(rtf));
    }
    return 0;
}
