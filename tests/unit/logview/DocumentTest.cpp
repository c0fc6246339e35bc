// The line store keeps its line-start states right through edits without rescanning everything.
#include "viewer/LogDocument.h"

#include <gtest/gtest.h>

void PrintTo(const ScanState& s, std::ostream* os)
{
    *os << "{comment=" << s.inBlockComment << ", bracket=" << int(s.bracketGroup) << "}";
}

namespace {
DecodedLog decoded(const QStringList& lines)
{
    DecodedLog log;
    for (const QString& l : lines) {
        log.lines.push_back({log.text.size(), l.size()});
        log.text += l + QStringLiteral("\r\n");
    }
    return log;
}

// States as a scan from the top gives them.
std::vector<ScanState> freshStates(const LogDocument& doc, const LogScanner& scanner)
{
    std::vector<ScanState> out;
    ScanState st;
    for (qsizetype i = 0; i < doc.lineCount(); ++i) {
        out.push_back(st);
        QList<LogPiece> ignored;
        st = scanner.scanLine(doc.line(LineIndex(i)), st, &ignored);
    }
    return out;
}

std::vector<ScanState> keptStates(const LogDocument& doc)
{
    std::vector<ScanState> out;
    for (qsizetype i = 0; i < doc.lineCount(); ++i) out.push_back(doc.stateAtStart(LineIndex(i)));
    return out;
}

TEST(LogDocument, LinesAndStatesAfterLoad)
{
    const LogScanner scanner;
    LogDocument doc(&scanner);
    doc.setDecoded(decoded({"a \"b", "c\" {", "d", "} e"}));
    ASSERT_EQ(doc.lineCount(), 4);
    EXPECT_EQ(doc.line(LineIndex(1)), u"c\" {");
    EXPECT_EQ(doc.longestLine(), 4);
    EXPECT_EQ(keptStates(doc), freshStates(doc, scanner));
    EXPECT_EQ(doc.stateAtStart(LineIndex(1)).bracketGroup, 3);
    EXPECT_TRUE(doc.stateAtStart(LineIndex(2)).inBlockComment);
    EXPECT_EQ(doc.textBetween({LineIndex(0), 2}, {LineIndex(2), 1}), "\"b\nc\" {\nd");
}

TEST(LogDocument, RandomEditsKeepStatesExact)
{
    const LogScanner scanner;
    LogDocument doc(&scanner);
    const QString pieces[] = {"\"", "{", "}", "//", "x", " ", "http://a}", "1", "[LOGON]"};
    quint32 seed = 99;
    auto rnd = [&](quint32 n) { return ((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    auto randomLine = [&] {
        QString l;
        for (quint32 k = rnd(6); k > 0; --k) l += pieces[rnd(9)];
        return l;
    };
    QStringList start;
    for (int i = 0; i < 60; ++i) start << randomLine();
    doc.setDecoded(decoded(start));
    for (int step = 0; step < 3000; ++step) {
        const qsizetype n = doc.lineCount();
        switch (rnd(3)) {
        case 0:
            if (n > 0) doc.replaceLine(LineIndex(rnd(quint32(n))), randomLine());
            break;
        case 1: doc.insertLines(LineIndex(rnd(quint32(n + 1))), {randomLine(), randomLine()}); break;
        case 2:
            if (n > 1) doc.removeLines(LineIndex(rnd(quint32(n))), 1 + rnd(3));
            break;
        }
        ASSERT_EQ(keptStates(doc), freshStates(doc, scanner)) << "after step " << step;
    }
}
}  // namespace
