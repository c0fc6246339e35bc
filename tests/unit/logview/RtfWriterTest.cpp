// The RTF export read back by a real RTF reader (unrtf), not by string comparison alone.
#include "viewer/RtfWriter.h"

#include "viewer/LineSnapshot.h"

#include "LogTestFiles.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString unrtf(const QString& mode, const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("unrtf"), {mode, file});
    if (!p.waitForFinished(20000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class RtfExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty())
            << "unrtf reads the output back; scripts/setup installs it";
        ASSERT_TRUE(dir.isValid());
        loadLines(doc, dir,
                  {QStringLiteral(R"([LOGON] Server="DC1" User="jdoe" 12-05-14)"),
                   QString::fromUtf8("{brace} back\\slash caf\xC3\xA9 \xE2\x82\xAC"), QStringLiteral("[LOGOFF] ###")});
        path = dir.filePath(QStringLiteral("Log_jdoe.RTF"));
        QString error;
        ASSERT_TRUE(WriteLogRtf(doc, scanner, path, &error)) << qPrintable(error);
    }
    QTemporaryDir dir;
    LogScanner scanner;
    LogDocument doc{&scanner};
    QString path;
};

TEST_F(RtfExport, ReaderSeesEveryLineInOrder)
{
    const QString text = unrtf(QStringLiteral("--text"), path);
    const qsizetype a = text.indexOf(QStringLiteral(R"([LOGON] Server="DC1" User="jdoe" 12-05-14)"));
    const qsizetype b = text.indexOf(QStringLiteral("{brace} back\\slash caf"));
    const qsizetype c = text.indexOf(QStringLiteral("[LOGOFF] ###"));
    EXPECT_TRUE(a >= 0 && b > a && c > b) << qPrintable(text);
}

TEST_F(RtfExport, ReaderSeesFontColoursAndStyles)
{
    const QString html = unrtf(QStringLiteral("--html"), path);
    EXPECT_TRUE(html.contains(QStringLiteral(R"(<font face="Courier New">)"))) << qPrintable(html);
    // White bold on green, white bold on red, blue bold labels, green italic quoted values.
    EXPECT_TRUE(html.contains(QStringLiteral(R"(<font color="#ffffff"><span style="background:#008000"><b>[LOGON]</b>)")));
    EXPECT_TRUE(html.contains(QStringLiteral(R"(<font color="#ffffff"><span style="background:#ff0000"><b>[LOGOFF]</b>)")));
    EXPECT_TRUE(html.contains(QStringLiteral(R"(<font color="#0000ff"><b>Server=</b>)")));
    EXPECT_TRUE(html.contains(QStringLiteral(R"(<font color="#008000"><i>&quot;jdoe&quot;</i>)")));
    EXPECT_TRUE(html.contains(QStringLiteral(R"(<font color="#008080"><b>-</b>)")));
    EXPECT_TRUE(html.contains(QStringLiteral(R"(<font color="#008080"><b>###</b>)")));
    EXPECT_TRUE(html.contains(QStringLiteral("caf&eacute; &euro;"))) << qPrintable(html);
}

TEST_F(RtfExport, WritesEightPointAndEscapes)
{
    const QByteArray rtf = LogRtf(doc, scanner);
    EXPECT_TRUE(rtf.contains("\\fs16"));
    EXPECT_TRUE(rtf.contains("\\{brace\\}"));
    EXPECT_TRUE(rtf.contains(" back\\\\slash caf\\'e9 \\'80")) << rtf.constData();
}

// Letters of windows-1252 as its bytes, which every reader shows; others as \uN with the
// closest windows-1252 letter for readers without Unicode.
TEST_F(RtfExport, CharactersOutsideAsciiKeepAReadableForm)
{
    const struct {
        const char* text; // UTF-8
        QByteArray rtf;
    } cases[] = {
        { "\xC3\xA9", "\\'e9" },                                   // é
        { "\xE2\x82\xAC", "\\'80" },                               // €
        { "\xC4\x8C" "ap", "\\u268Cap" },                          // Č: C for readers without Unicode
        { "\xC5\x81ukasz", "\\u321?ukasz" },                       // Ł has no decomposition
        { "\xE6\x97\xA5", "\\u26085?" },                           // 日
        { "\xE2\x81\xB4" "1", "\\u8308?1" },                       // superscript 4: a digit would run into N
        { "\xE2\x80\x82x", "\\u8194?x" },                          // en space: a space would end \uN and vanish
        { "\xF0\x9F\x98\x80", "\\u-10179?\\uc0\\u-8704\\uc1 " },    // U+1F600: one fallback for both halves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogDocument one(&scanner);
        loadLines(one, dir, {QStringLiteral("x ") + QString::fromUtf8(c.text)});
        const QByteArray rtf = LogRtf(one, scanner);
        EXPECT_TRUE(rtf.contains("x " + c.rtf + "\\par")) << rtf.constData();
    }
    // A reader without Unicode shows one fallback per character.
    LogDocument letters(&scanner);
    loadLines(letters, dir, {QString::fromUtf8("\xC5\x81ukasz caf\xC3\xA9 \xF0\x9F\x98\x80!")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(LogRtf(letters, scanner));
    file.close();
    const QString text = unrtf(QStringLiteral("--text"), path);
    EXPECT_TRUE(text.contains(QStringLiteral("?ukasz caf"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral(" ?!"))) << qPrintable(text);
}

TEST_F(RtfExport, ReportsAFileThatCannotBeWritten)
{
    QString error;
    EXPECT_FALSE(WriteLogRtf(doc, scanner, dir.filePath(QStringLiteral("no/such/dir/x.RTF")), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(WriteLogRtf(doc, scanner, dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The export's worker reads the lines again from the file: what it writes is byte for byte
// what the document's own lines give, edits and line-spanning styles included.
TEST(RtfFromAWorker, WritesWhatTheDocumentShows)
{
    QTemporaryDir dir;
    LogScanner scanner;
    QByteArray large;
    for (int i = 0; i < 30000; ++i)
        large += "12/05/14 [LOGON] User=\"u" + QByteArray::number(i) + (i % 7 ? "\" {note\r\n" : "\" done}\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        bool edit;
    } cases[] = {
        {"comment and quote across lines", "[LOGON] {open\nstill in it} Server=\"DC1\nno end yet\" x\n", false},
        {"windows-1252", "[LOGOFF] User=\"Zo\xEB\" caf\xE9 \x80\tx\n// note\n", false},
        {"UTF-8", "\xEF\xBB\xBF\xC5\x81ukasz \xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC\r\n", false},
        {"edited", "[LOGON] a\nb \"c\"\n[LOGOFF] d\n", true},
        {"several read blocks", large, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogDocument doc(&scanner);
        ASSERT_TRUE(doc.open(writeLogFile(dir, QStringLiteral("w.LOG"), c.bytes)));
        ASSERT_TRUE(waitIndexed(doc));
        if (c.edit) {
            // An opened comment changes the lines after it; an inserted line moves them.
            doc.replaceLine(LineIndex(1), QStringLiteral("b {"));
            doc.insertLines(LineIndex(2), {QStringLiteral("typed \"in"), QStringLiteral("twice")});
        }
        const QString path = dir.filePath(QStringLiteral("out.RTF"));
        QString error;
        const std::atomic<bool> cancelled{false};
        ASSERT_EQ(WriteLogRtf(*LineSnapshot::take(doc, 0, doc.lineCount()), scanner, path, cancelled, &error),
                  RtfOutcome::Written)
            << qPrintable(error);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), LogRtf(doc, scanner));
    }
}

// Written through a temporary file: neither a failure nor a cancel leaves a half file, and a
// file already there stays as it was.
TEST(RtfFromAWorker, AFailedOrCancelledExportLeavesNoFile)
{
    QTemporaryDir dir;
    LogScanner scanner;
    LogDocument doc(&scanner);
    loadLines(doc, dir, {QStringLiteral("[LOGON] a"), QStringLiteral("b")});
    const auto lines = LineSnapshot::take(doc, 0, doc.lineCount());
    const QString kept = writeLogFile(dir, QStringLiteral("kept.RTF"), "old");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.RTF")));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QString error;
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(WriteLogRtf(*lines, scanner, kept, cancelled, &error), RtfOutcome::Cancelled);
    const std::atomic<bool> going{false};
    EXPECT_EQ(WriteLogRtf(*lines, scanner, dir.filePath(QStringLiteral("folder.RTF")), going, &error),
              RtfOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_EQ(WriteLogRtf(*lines, scanner, dir.filePath(QStringLiteral("no/such/x.RTF")), going, &error),
              RtfOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old");
}
}  // namespace
