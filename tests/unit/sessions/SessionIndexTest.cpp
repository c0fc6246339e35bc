// The session index against the store search that reads every log: the same answers on the
// demo store and on a generated store, after a whole build and after lines were appended in
// pieces; and the faults: a log truncated, replaced, rewritten or deleted, a damaged or
// foreign cache file, a cache folder that cannot be written, two consoles on one file, a first
// build stopped, killed or cut short by a restart of the machine.

#include "IndexedSearch.h"
#include "StoreSearch.h"
#include "sessions/LogReading.h"
#include "sessions/SessionPacking.h"
#include "sessions/SessionIndex.h"
#include "sessions/SessionQueries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

using namespace StoreSearch;
using Sessions::SessionIndex;

namespace {

void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    ASSERT_TRUE(file.open(mode)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void Append(const QString& path, const QByteArray& bytes)
{
    Write(path, bytes, QIODevice::Append);
}

QByteArray Encode(const QString& text, int encoding)
{
    switch (encoding) {
    case 0:
        return QStringEncoder(QStringEncoder::Latin1).encode(text); // windows-1252 for these names
    case 1:
        return "\xEF\xBB\xBF" + text.toUtf8();
    default: {
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE", 2) + QByteArray(utf16.encode(text));
    }
    }
}

// A log of the recorder's shapes with the awkward parts: undated lines under "###" days,
// names in two cases, unreadable lines, logons left open, logoffs without logon.
QString GeneratedLog(std::mt19937& random, const QString& lineBreak, int sessions)
{
    const QStringList users{"ann", "Ann", "bob", "café", "dave", "Eve"};
    const QStringList computers{"PC001", "pc001", "PC002", "PC003", "THIN-07"};
    auto pick = [&](const QStringList& list) { return list[int(random() % list.size())]; };
    QString text = QStringLiteral("### Vesk Log Sessions ###") + lineBreak;
    QDate day(2024, 1, 1 + int(random() % 5));
    int minute = 7 * 60;
    for (int i = 0; i < sessions; ++i) {
        minute += int(random() % 300);
        if (minute >= 24 * 60) {
            minute -= 24 * 60;
            day = day.addDays(1);
            text += QStringLiteral("### %1 ###").arg(day.toString(QStringLiteral("dd/MM/yyyy"))) + lineBreak;
        }
        const QString at = QStringLiteral("%1:%2:00").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
        const QString names = QStringLiteral(" Server=\"DC1\" Computer=\"%1\" User=\"%2\"").arg(pick(computers), pick(users));
        const bool dated = random() % 3 != 0;
        const QString stamp = dated ? day.toString(QStringLiteral("dd/MM/yyyy ")) + at : at;
        switch (random() % 8) {
        case 0:
            text += QStringLiteral("[LOGOFF] ") + stamp + names + lineBreak;
            break;
        case 1:
            text += QStringLiteral("[LOGON] 99/99/2024 ") + at + names + lineBreak;
            break;
        case 2:
            text += QStringLiteral("noise without marker") + lineBreak;
            break;
        default: {
            text += QStringLiteral("[LOGON] ") + stamp + names + lineBreak;
            if (random() % 4 != 0) {
                const int end = minute + int(random() % 200);
                const QDate endDay = end >= 24 * 60 ? day.addDays(1) : day;
                const int m = end % (24 * 60);
                text += QStringLiteral("[LOGOFF] %1 %2:%3:00").arg(endDay.toString(QStringLiteral("dd/MM/yyyy"))).arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0')) + names + lineBreak;
            }
        }
        }
    }
    return text;
}

struct Fixture {
    QTemporaryDir store;
    QTemporaryDir cache;
    QString root() const { return store.path() + QLatin1Char('/'); }

    std::unique_ptr<SessionIndex> makeIndex() const
    {
        SessionIndex::Options options;
        options.cacheFolder = cache.path();
        return std::make_unique<SessionIndex>(store.path(), IndexFolders(), options);
    }
};

void MakeFolders(const QString& root)
{
    for (const char* folder : {"COMPUTERS", "USERS", "THIN-CLIENTS"})
        QDir(root).mkpath(QLatin1String(folder));
}

QString Describe(const Hit& h)
{
    return QStringLiteral("%1/%2:%3 %4 %5 open=%6 %7")
        .arg(int(h.category))
        .arg(h.entry)
        .arg(h.line)
        .arg(h.date.toString(Qt::ISODate), h.time.toString(Qt::ISODate))
        .arg(h.open)
        .arg(h.text);
}

// The hits in a fixed order: std::sort may order ties either way.
QStringList Canonical(const std::vector<Hit>& hits)
{
    QStringList out;
    for (const Hit& h : hits)
        out << Describe(h);
    out.sort();
    return out;
}

std::vector<Question> Questions(const QStringList& computers, const QStringList& users, const std::vector<QDateTime>& times)
{
    std::vector<Question> questions;
    for (const QString& computer : computers) {
        for (const QDateTime& at : times) {
            Question q;
            q.kind = QuestionKind::WhoWasOn;
            q.name = computer;
            q.at = at;
            questions.push_back(q);
        }
    }
    for (const QString& user : users) {
        Question q;
        q.kind = QuestionKind::LastLogon;
        q.name = user;
        questions.push_back(q);
    }
    Question open;
    open.kind = QuestionKind::OpenSessions;
    questions.push_back(open);
    return questions;
}

// A first build is synced on a thread of its own, which clears the file's mark when done. A
// test that replaces or spoils the file waits for it first, as the file's owner would not.
bool WaitForTheSync(SessionIndex& index)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Sessions::Statement synced = index.database().prepare("SELECT synced FROM store");
        if (synced.step() && synced.integer(0) == 1)
            return true;
        if (waited.elapsed() > 10000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Every question answered by the index equals the answer read from the whole store.
void ExpectSameAnswers(SessionIndex& index, const QString& root, const std::vector<Question>& questions, const char* when)
{
    const std::atomic<bool> cancel{false};
    const Sessions::UpdateResult update = index.update(cancel);
    ASSERT_EQ(update.outcome, Sessions::UpdateResult::Outcome::UpToDate) << when << ' ' << qPrintable(update.error);
    int nonEmpty = 0;
    for (const Question& q : questions) {
        const Answer whole = Run(root, q, cancel);
        ASSERT_EQ(whole.outcome, Outcome::Finished);
        const std::optional<Answer> indexed = AnswerFromIndex(index, q);
        ASSERT_TRUE(indexed) << when;
        EXPECT_EQ(Canonical(indexed->hits), Canonical(whole.hits))
            << when << ": kind " << int(q.kind) << ' ' << qPrintable(q.name) << ' ' << qPrintable(q.at.toString(Qt::ISODate));
        if (q.kind == QuestionKind::LastLogon && !whole.hits.empty()) {
            EXPECT_EQ(Describe(indexed->hits.front()).section(' ', 1, 2), Describe(whole.hits.front()).section(' ', 1, 2));
        }
        nonEmpty += whole.hits.empty() ? 0 : 1;
    }
    // The table must ask questions that have answers.
    EXPECT_GT(nonEmpty, int(questions.size()) / 4) << when;
}

std::vector<QDateTime> SomeTimes()
{
    std::vector<QDateTime> times;
    for (int d = 1; d <= 12; d += 2)
        for (int h : {3, 9, 13, 18, 23})
            times.emplace_back(QDate(2024, 1, d), QTime(h, 17));
    return times;
}

const QStringList kComputers{"PC001", "pc002", "PC003", "THIN-07", "nobody"};
const QStringList kUsers{"ann", "BOB", "café", "dave", "eve", "nobody"};

TEST(SessionIndexAnswers, GeneratedStoreWholeAndAppendedInPieces)
{
    Fixture f;
    MakeFolders(f.root());
    std::mt19937 random(23);
    struct Log {
        QString path;
        QByteArray bytes;
        qsizetype written = 0;
    };
    std::vector<Log> logs;
    const QStringList breaks{"\r\n", "\n", "\r"};
    for (int i = 0; i < 30; ++i) {
        const int encoding = i % 3;
        const QString folder = i % 3 == 0 ? "COMPUTERS" : i % 3 == 1 ? "USERS" : "THIN-CLIENTS";
        const QString text = GeneratedLog(random, breaks[i % breaks.size()], 5 + int(random() % 60));
        logs.push_back({f.root() + folder + QStringLiteral("/log%1.LOG").arg(i), Encode(text, encoding)});
    }
    // First a cut anywhere (mid-line, between CR and LF, inside a UTF-16 unit), then the rest in two steps.
    auto writeUpTo = [&](double share) {
        for (Log& log : logs) {
            const qsizetype to = share >= 1.0 ? log.bytes.size() : qsizetype(log.bytes.size() * share) + int(random() % 7);
            const qsizetype end = std::min(to, log.bytes.size());
            if (end > log.written)
                Append(log.path, log.bytes.mid(log.written, end - log.written));
            log.written = std::max(end, log.written);
        }
    };
    const auto questions = Questions(kComputers, kUsers, SomeTimes());
    const auto index = f.makeIndex();
    ASSERT_TRUE(index->open()) << qPrintable(index->unavailableReason());
    writeUpTo(0.4);
    ExpectSameAnswers(*index, f.root(), questions, "first part");
    writeUpTo(0.7);
    ExpectSameAnswers(*index, f.root(), questions, "second part");
    writeUpTo(1.0);
    ExpectSameAnswers(*index, f.root(), questions, "whole");

    // A later console opens the same file and reads nothing again.
    const auto later = f.makeIndex();
    ASSERT_TRUE(later->open());
    const std::atomic<bool> cancel{false};
    const Sessions::UpdateResult again = later->update(cancel);
    EXPECT_EQ(again.readWhole + again.readAppended, 0);
    EXPECT_EQ(again.bytesRead, 0);
}

// A reading that packs its sessions as they are decided gives the blocks, counts and names
// that the same reading kept as a list gives once packed.
void ExpectPackedAsListed(const QString& path, const Sessions::ResumePoint* from, Sessions::LineReading way,
                          const Sessions::LogReading& listed, const std::string& where)
{
    const Sessions::LogReading packed = Sessions::ReadLogSessions(path, from, nullptr, way, Sessions::SessionsKept::Packed);
    ASSERT_EQ(packed.status, listed.status) << where;
    ASSERT_TRUE(packed.sessions.empty()) << where;
    ASSERT_EQ(packed.names, listed.names) << where;
    const Sessions::PackedSessions want = Sessions::PackReading(listed);
    EXPECT_EQ(packed.packed.settled, want.settled) << where;
    EXPECT_EQ(packed.packed.provisional, want.provisional) << where;
    EXPECT_EQ(packed.packed.settledOpen, want.settledOpen) << where;
    EXPECT_EQ(packed.packed.provisionalOpen, want.provisionalOpen) << where;
    EXPECT_EQ(packed.packed.named, want.named) << where;
}

// A log read in two goes (cut at every byte: inside a line, between CR and LF, inside a
// UTF-16 unit, after a NUL) gives the sessions of reading it once; packed as they come, the
// blocks of packing them after.
TEST(SessionIndexReading, TwoGoesEqualOneAtEveryCut)
{
    std::mt19937 random(7);
    QByteArray withNul = Encode(GeneratedLog(random, "\n", 6), 0);
    withNul.insert(withNul.size() / 2, '\0');
    // A logon left open whose user's name starts with U+FEFF: the character is the name's, not a
    // byte-order mark, when the reading goes on from where it stopped.
    const QString markedName = QStringLiteral("[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC001\" User=\"\uFEFFann\"\r\n"
                                              "[LOGON] 02/01/2024 09:00:00 Server=\"DC1\" Computer=\"PC002\" User=\"bob\"\r\n");
    const std::vector<QByteArray> logs{
        Encode(GeneratedLog(random, "\r\n", 8), 0), Encode(GeneratedLog(random, "\r", 8), 1),
        Encode(GeneratedLog(random, "\r\n", 6), 2), withNul,
        Encode(GeneratedLog(random, "\n", 5), 0).chopped(1), // a last line without its break
        Encode(markedName, 1), Encode(markedName, 2),
    };
    QTemporaryDir dir;
    using Row = std::tuple<qint64, qint64, qint64, qint64, qint64, std::string, std::string, std::string, qint64, qint32>;
    auto rows = [](const Sessions::LogReading& reading, bool withProvisional) {
        std::vector<Row> out;
        const std::vector<std::string>& names = reading.names;
        for (const Sessions::FoundSession& s : reading.sessions)
            if (withProvisional || !s.provisional)
                out.emplace_back(s.startLine, s.start, s.end, s.endedBefore, s.endLine, names[std::size_t(s.user)],
                                 names[std::size_t(s.computer)], names[std::size_t(s.server)], s.logonLine.offset,
                                 s.logonLine.length);
        return out;
    };
    for (std::size_t n = 0; n < logs.size(); ++n) {
        const QByteArray& bytes = logs[n];
        const QString path = dir.path() + QStringLiteral("/log%1.LOG").arg(n);
        Write(path, bytes);
        const Sessions::LogReading whole = Sessions::ReadLogSessions(path, nullptr, nullptr, Sessions::LineReading::Plain);
        ASSERT_EQ(whole.status, Sessions::ReadStatus::Done);
        std::vector<Row> once = rows(whole, true);
        std::sort(once.begin(), once.end());
        ASSERT_FALSE(once.empty());
        // Lines read from their bytes give what their decoded text gives.
        for (const Sessions::LineReading way : {Sessions::LineReading::Fast, Sessions::LineReading::Plain}) {
            const Sessions::LogReading again = Sessions::ReadLogSessions(path, nullptr, nullptr, way);
            std::vector<Row> same = rows(again, true);
            std::sort(same.begin(), same.end());
            ASSERT_EQ(same, once) << "log " << n;
            for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
                Write(path, bytes.left(cut));
                const Sessions::LogReading first = Sessions::ReadLogSessions(path, nullptr, nullptr, way);
                Append(path, bytes.mid(cut));
                const Sessions::LogReading rest = Sessions::ReadLogSessions(path, &first.resume, nullptr, way);
                ASSERT_EQ(rest.status, Sessions::ReadStatus::Done);
                const std::string where = "log " + std::to_string(n) + " cut at " + std::to_string(cut);
                ExpectPackedAsListed(path, &first.resume, way, rest, where);
                if (HasFailure())
                    return;
                // Until the byte-order mark is whole the encoding is not known: then it reads from the start.
                ASSERT_EQ(rest.fromStart, cut < 3) << "log " << n << " cut at " << cut;
                std::vector<Row> twoGoes = rest.fromStart ? std::vector<Row>() : rows(first, false);
                for (const Row& r : rows(rest, true))
                    twoGoes.push_back(r);
                std::sort(twoGoes.begin(), twoGoes.end());
                ASSERT_EQ(twoGoes, once) << "log " << n << " cut at " << cut;
                ASSERT_EQ(rest.resume.offset, whole.resume.offset) << "log " << n << " cut at " << cut;
            }
        }
    }
}

// A log that names more computers than one update's table of links starts with: each of them
// must still lead a question to the log.
TEST(SessionIndexAnswers, EveryNameOfALogThatNamesThousandsIsLinked)
{
    Fixture f;
    MakeFolders(f.root());
    QByteArray log = "### 02/01/2024 ###\r\n";
    QStringList computers;
    std::vector<QDateTime> times;
    for (int i = 0; i < 2500; ++i) {
        const QString computer = QStringLiteral("PC%1").arg(i, 5, 10, QLatin1Char('0'));
        const QTime at = QTime(0, 0).addSecs(i * 30);
        log += QStringLiteral("[LOGON] 02/01/2024 %1 Server=\"DC1\" Computer=\"%2\" User=\"ann\"\r\n")
                   .arg(at.toString(QStringLiteral("hh:mm:ss")), computer)
                   .toLatin1();
        log += QStringLiteral("[LOGOFF] 02/01/2024 %1 Server=\"DC1\" Computer=\"%2\" User=\"ann\"\r\n")
                   .arg(at.addSecs(20).toString(QStringLiteral("hh:mm:ss")), computer)
                   .toLatin1();
        if (i % 97 == 0 || i == 2499) {
            computers << computer;
            times.emplace_back(QDate(2024, 1, 2), at.addSecs(10));
        }
    }
    Write(f.root() + QStringLiteral("USERS/ann.LOG"), log);
    const auto index = f.makeIndex();
    ASSERT_TRUE(index->open()) << qPrintable(index->unavailableReason());
    std::vector<Question> questions;
    for (qsizetype i = 0; i < computers.size(); ++i) {
        for (const QDateTime& at : {times[std::size_t(i)], times[std::size_t(i)].addSecs(60)}) {
            Question q;
            q.kind = QuestionKind::WhoWasOn;
            q.name = computers[i];
            q.at = at;
            questions.push_back(q);
        }
    }
    ExpectSameAnswers(*index, f.root(), questions, "a log of 2,500 computers");
}

TEST(SessionIndexAnswers, DemoStore)
{
    Fixture f;
    QProcess make;
    make.start(QStringLiteral(VESK_SOURCE_DIR "/scripts/make-demo-store"), {f.store.path()});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().constData();
    const auto index = f.makeIndex();
    ASSERT_TRUE(index->open());
    // The demo's own names and days.
    QStringList computers, users;
    for (const QString& name : QDir(f.root() + "COMPUTERS").entryList({"*.LOG"}).mid(0, 6))
        computers << name.chopped(4);
    for (const QString& name : QDir(f.root() + "USERS").entryList({"*.LOG"}).mid(0, 6))
        users << name.chopped(4).toUpper();
    std::vector<QDateTime> times;
    for (int d = 2; d <= 40; d += 9)
        for (int h : {8, 15, 19})
            times.emplace_back(QDate(2024, 1, 1).addDays(d), QTime(h, 5));
    ExpectSameAnswers(*index, f.root(), Questions(computers, users, times), "demo store");
}

class SessionIndexFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFolders(f.root());
        Write(pc, "### 02/01/2024 ###\r\n"
                  "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\r\n"
                  "[LOGOFF] 02/01/2024 12:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\r\n"
                  "[LOGON] 02/01/2024 14:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"bob\"\r\n");
        Write(ann, "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\n"
                   "[LOGOFF] 02/01/2024 12:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\n");
        index = f.makeIndex();
        ASSERT_TRUE(index->open());
        update();
        ASSERT_TRUE(WaitForTheSync(*index));
    }

    Sessions::UpdateResult update()
    {
        const std::atomic<bool> cancel{false};
        return index->update(cancel);
    }

    // Who was on PC042 on 02/01/2024 at `time`, from the index, after updating it; and the same read from the store.
    std::pair<QStringList, QStringList> whoWasOn(QTime time)
    {
        const Sessions::UpdateResult r = update();
        EXPECT_EQ(r.outcome, Sessions::UpdateResult::Outcome::UpToDate);
        Question q;
        q.kind = QuestionKind::WhoWasOn;
        q.name = "pc042";
        q.at = QDateTime(QDate(2024, 1, 2), time);
        const std::optional<Answer> indexed = AnswerFromIndex(*index, q);
        EXPECT_TRUE(indexed);
        const std::atomic<bool> cancel{false};
        return {indexed ? Canonical(indexed->hits) : QStringList{"no answer"}, Canonical(StoreSearch::Run(f.root(), q, cancel).hits)};
    }

    qint64 logRows()
    {
        Sessions::Statement st = index->database().prepare("SELECT count(*) FROM logs");
        return st.step() ? st.integer(0) : -1;
    }

    // The sessions the index holds, of one log or of all.
    qint64 sessions(const QString& entry = {})
    {
        const Sessions::SessionList all = Sessions::AllSessions(*index);
        if (!all)
            return -1;
        return std::count_if(all->begin(), all->end(), [&](const Sessions::IndexedSession& s) {
            return entry.isEmpty() || s.entry == entry;
        });
    }

    Fixture f;
    QString pc = f.root() + "COMPUTERS/PC042.LOG";
    QString ann = f.root() + "USERS/ann.LOG";
    std::unique_ptr<SessionIndex> index;
};

TEST_F(SessionIndexFaults, TruncatedReplacedRewrittenAndDeletedLogs)
{
    auto [before, wholeBefore] = whoWasOn(QTime(15, 0));
    EXPECT_EQ(before, wholeBefore);
    EXPECT_EQ(before.size(), 1); // bob, still logged on

    // Truncated: bob's logon is gone.
    QFile::resize(pc, 160);
    auto [truncated, wholeTruncated] = whoWasOn(QTime(15, 0));
    EXPECT_EQ(truncated, wholeTruncated);
    EXPECT_TRUE(truncated.isEmpty());

    // Replaced by another file, larger, whose start differs.
    QFile::remove(pc);
    Write(pc, "### 02/01/2024 ###\n[LOGON] 02/01/2024 14:30:00 Server=\"DC2\" Computer=\"PC042\" User=\"carl\"\n"
              "[LOGON] 02/01/2024 14:40:00 Server=\"DC2\" Computer=\"PC042\" User=\"dora\"\n"
              "[LOGOFF] 02/01/2024 14:50:00 Server=\"DC2\" Computer=\"PC042\" User=\"dora\"\n"
              "[LOGON] 02/01/2024 14:45:00 Server=\"DC2\" Computer=\"PC042\" User=\"erik\"\n");
    auto [replaced, wholeReplaced] = whoWasOn(QTime(15, 0));
    EXPECT_EQ(replaced, wholeReplaced);
    EXPECT_EQ(replaced.size(), 2);

    // Rewritten in place, same size, a later time stamp: only its bytes changed.
    {
        QFile file(pc);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes.replace("14:30:00", "16:30:00");
        file.seek(0);
        file.write(bytes);
    }
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(pc).constData(), later, 0), 0);
    auto [rewritten, wholeRewritten] = whoWasOn(QTime(15, 0));
    EXPECT_EQ(rewritten, wholeRewritten);
    EXPECT_EQ(rewritten.size(), 1);

    // Deleted: its sessions leave the index.
    ASSERT_TRUE(QFile::remove(pc));
    auto [deleted, wholeDeleted] = whoWasOn(QTime(17, 0));
    EXPECT_EQ(deleted, wholeDeleted);
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(sessions(QStringLiteral("PC042")), 0);
    EXPECT_GT(sessions(), 0);
}

TEST_F(SessionIndexFaults, AppendedLineInPiecesClosesTheOpenSession)
{
    const qint64 sessionsBefore = sessions();
    // bob's logoff arrives in two writes; the first leaves a line without its break.
    Append(pc, "[LOGOFF] 02/01/2024 16:00:00 Server=\"DC1\" Com");
    auto [half, wholeHalf] = whoWasOn(QTime(17, 0));
    EXPECT_EQ(half, wholeHalf);
    EXPECT_EQ(half.size(), 1);
    Append(pc, "puter=\"PC042\" User=\"bob\"\r");
    auto [cr, wholeCr] = whoWasOn(QTime(17, 0));
    EXPECT_EQ(cr, wholeCr);
    EXPECT_TRUE(cr.isEmpty());
    Append(pc, "\n");
    const Sessions::UpdateResult r = update();
    EXPECT_EQ(r.readAppended, 1);
    EXPECT_EQ(r.readWhole, 0);
    // Nothing counted twice: the same two sessions of PC042, now both closed, and ann's.
    EXPECT_EQ(sessions(), sessionsBefore);
    auto [after, wholeAfter] = whoWasOn(QTime(15, 0));
    EXPECT_EQ(after, wholeAfter);
}

// Which logs name a computer is kept as rows added by each update: an update adds no link it has
// already, and a name's rows are merged before they get many.
TEST_F(SessionIndexFaults, AComputersLinksStayFewAcrossManyUpdates)
{
    auto linkRows = [&](const char* name) {
        Sessions::Statement st = index->database().prepare("SELECT count(*) FROM names WHERE hash=?1");
        st.bind(1, Sessions::NameHash(Sessions::NameKey(QString::fromLatin1(name))));
        return st.step() ? st.integer(0) : -1;
    };
    const qint64 before = linkRows("pc042");
    for (int n = 0; n < 20; ++n) {
        // A session on PC042 in a log that names it already, and one in a log new to the index.
        Append(ann, QStringLiteral("[LOGON] 03/01/2024 %1:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\n")
                        .arg(n, 2, 10, QLatin1Char('0')).toLatin1());
        Write(f.root() + QStringLiteral("USERS/user%1.LOG").arg(n),
              QStringLiteral("[LOGON] 03/01/2024 10:%1:00 Server=\"DC1\" Computer=\"PC042\" User=\"user%1\"\n")
                  .arg(n, 2, 10, QLatin1Char('0')).toLatin1());
        auto [indexed, whole] = whoWasOn(QTime(15, 0));
        ASSERT_EQ(indexed, whole) << "update " << n;
    }
    EXPECT_GE(before, 1);
    EXPECT_LE(linkRows("pc042"), 8);
    Question q;
    q.kind = QuestionKind::WhoWasOn;
    q.name = "PC042";
    q.at = QDateTime(QDate(2024, 1, 3), QTime(11, 0));
    const std::optional<Answer> indexed = AnswerFromIndex(*index, q);
    ASSERT_TRUE(indexed);
    const std::atomic<bool> cancel{false};
    EXPECT_EQ(Canonical(indexed->hits), Canonical(StoreSearch::Run(f.root(), q, cancel).hits));
    // Each new log's session, ann's logon of 10:00 (each earlier one ended before the next), and
    // bob, on since the day before.
    EXPECT_EQ(indexed->hits.size(), 20u + 1u + 1u);
}

// Stop reaches a question that reads the index: it gives nothing, and the caller reads no more.
TEST_F(SessionIndexFaults, StopEndsAQuestionOfTheIndex)
{
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(Sessions::AllSessions(*index, &stop));
    EXPECT_FALSE(Sessions::WhoWasOn(*index, "PC042", History::ToWallSeconds(QDate(2024, 1, 2), QTime(15, 0)), &stop));
    EXPECT_TRUE(Sessions::AllSessions(*index));
    EXPECT_TRUE(index->isUpToDate()); // nothing was found damaged
}

TEST_F(SessionIndexFaults, DamagedOrForeignCacheFileIsSetAsideAndRebuilt)
{
    const QString path = index->filePath();
    index.reset();
    // Garbage over the header.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(200, 'x'));
    }
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    index = f.makeIndex();
    ASSERT_TRUE(index->open()) << qPrintable(index->unavailableReason());
    const QString aside = index->takeSetAsideNotice();
    EXPECT_FALSE(aside.isEmpty());
    EXPECT_TRUE(QFile::exists(aside));
    auto [rebuilt, whole] = whoWasOn(QTime(15, 0));
    EXPECT_EQ(rebuilt, whole);
    EXPECT_EQ(rebuilt.size(), 1);

    // Another program's SQLite file at the same name.
    ASSERT_TRUE(WaitForTheSync(*index));
    index.reset();
    QFile::remove(path);
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    {
        Sessions::Database other;
        ASSERT_TRUE(other.open(path, 1000));
        ASSERT_TRUE(other.exec("CREATE TABLE logs(x); INSERT INTO logs VALUES(1)")) << qPrintable(other.status().message);
    }
    index = f.makeIndex();
    ASSERT_TRUE(index->open());
    EXPECT_FALSE(index->takeSetAsideNotice().isEmpty());
    auto [again, wholeAgain] = whoWasOn(QTime(15, 0));
    EXPECT_EQ(again, wholeAgain);
}

TEST_F(SessionIndexFaults, DamageFoundByAQueryIsNeverAnAnswer)
{
    const QString path = index->filePath();
    // Checkpoint so the pages are in the main file, then spoil its pages past the first.
    ASSERT_TRUE(index->database().exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (qint64 at = 4096; at < file.size(); at += 4096) {
            file.seek(at);
            file.write(QByteArray(4096, '\x5a'));
        }
    }
    // The page check on opening finds it: set aside, built anew, right answers.
    index = f.makeIndex();
    ASSERT_TRUE(index->open()) << qPrintable(index->unavailableReason());
    EXPECT_FALSE(index->takeSetAsideNotice().isEmpty());
    auto [open, whole] = whoWasOn(QTime(15, 0));
    EXPECT_EQ(open, whole);
    EXPECT_EQ(open.size(), 1);
}

TEST_F(SessionIndexFaults, TwoConsolesOnOneFile)
{
    Append(pc, "[LOGON] 02/01/2024 15:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"carl\"\r\n");
    for (int i = 0; i < 20; ++i)
        Write(f.root() + QStringLiteral("USERS/u%1.LOG").arg(i),
              QStringLiteral("[LOGON] 02/01/2024 09:%1:00 Server=\"DC1\" Computer=\"PC%1\" User=\"u%1\"\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1());
    const auto second = f.makeIndex();
    ASSERT_TRUE(second->open());
    EXPECT_EQ(second->filePath(), index->filePath());
    Sessions::UpdateResult a, b;
    std::thread other([&] {
        const std::atomic<bool> cancel{false};
        b = second->update(cancel);
    });
    a = update();
    other.join();
    EXPECT_EQ(a.outcome, Sessions::UpdateResult::Outcome::UpToDate) << qPrintable(a.error);
    EXPECT_EQ(b.outcome, Sessions::UpdateResult::Outcome::UpToDate) << qPrintable(b.error);
    // Each log's sessions once, whichever console wrote them.
    for (SessionIndex* ix : {index.get(), second.get()}) {
        Question q;
        q.kind = QuestionKind::OpenSessions;
        const std::optional<Answer> indexed = AnswerFromIndex(*ix, q);
        ASSERT_TRUE(indexed);
        const std::atomic<bool> cancel{false};
        EXPECT_EQ(Canonical(indexed->hits), Canonical(StoreSearch::Run(f.root(), q, cancel).hits));
    }
    EXPECT_EQ(logRows(), 22);

    // One console brings the file level after an append; the other, whose last look at the
    // file is older, must see that rather than trust what it remembers.
    const qint64 sessionsBefore = sessions();
    Append(pc, "[LOGOFF] 02/01/2024 16:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"carl\"\r\n");
    const std::atomic<bool> cancel{false};
    EXPECT_EQ(second->update(cancel).readAppended, 1);
    const Sessions::UpdateResult again = update();
    EXPECT_EQ(again.readAppended + again.readWhole, 0);
    EXPECT_EQ(sessions(), sessionsBefore);
    auto [after, whole] = whoWasOn(QTime(17, 0));
    EXPECT_EQ(after, whole);
}

// A new file is built in a journal of its own and synced once at the end: what that must never
// cost is a right answer, whatever stops the build or opens the file meanwhile.
class SessionIndexFirstBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFolders(f.root());
        std::mt19937 random(7);
        for (int i = 0; i < kLogs; ++i) {
            const QString folder = i % 2 == 0 ? "COMPUTERS" : "USERS";
            Write(f.root() + folder + QStringLiteral("/log%1.LOG").arg(i), GeneratedLog(random, "\r\n", 20 + int(random() % 40)).toUtf8());
        }
    }

    // The file's own record of its syncs: synced, the run of the machine that wrote it unsynced.
    static std::pair<qint64, QString> syncMark(SessionIndex& index)
    {
        Sessions::Statement st = index.database().prepare("SELECT synced, boot FROM store");
        return st.step() ? std::pair{st.integer(0), st.text(1)} : std::pair{qint64(-1), QString()};
    }

    static QString journalMode(SessionIndex& index)
    {
        Sessions::Statement st = index.database().prepare("PRAGMA journal_mode");
        return st.step() ? st.text(0).toLower() : QString();
    }

    static qint64 logRows(SessionIndex& index)
    {
        Sessions::Statement st = index.database().prepare("SELECT count(*) FROM logs");
        return st.step() ? st.integer(0) : -1;
    }

    static constexpr int kLogs = 120;
    Fixture f;
    const std::vector<Question> questions = Questions(kComputers, kUsers, SomeTimes());
};

TEST_F(SessionIndexFirstBuild, SyncedAfterTheBuildAndBuiltAnewWhenWrittenBeforeARestart)
{
    auto index = f.makeIndex();
    ASSERT_TRUE(index->open());
    const std::atomic<bool> cancel{false};
    ASSERT_EQ(index->update(cancel).outcome, Sessions::UpdateResult::Outcome::UpToDate);
    EXPECT_EQ(journalMode(*index), "wal"); // shared again
    // The sync runs on a thread of its own, and clears the mark when done.
    ASSERT_TRUE(WaitForTheSync(*index));
    EXPECT_EQ(syncMark(*index), std::pair(qint64(1), QString()));

    // The same run of the machine: a file still marked stands, nothing is read again.
    {
        Sessions::Statement mark = index->database().prepare("UPDATE store SET synced=0, boot=?1");
        QFile bootId("/proc/sys/kernel/random/boot_id");
        ASSERT_TRUE(bootId.open(QIODevice::ReadOnly));
        mark.bind(1, QString::fromLatin1(bootId.readAll().trimmed()));
        ASSERT_FALSE(mark.step());
        ASSERT_TRUE(index->database().status().ok());
    }
    auto second = f.makeIndex();
    ASSERT_TRUE(second->open());
    EXPECT_TRUE(second->takeSetAsideNotice().isEmpty());
    EXPECT_EQ(second->update(cancel).readWhole, 0);
    second.reset();
    ExpectSameAnswers(*index, f.root(), questions, "synced");

    // Written unsynced in another run of the machine: its pages may never have reached the disk.
    ASSERT_TRUE(index->database().exec("UPDATE store SET synced=0, boot='a run before a restart'"));
    index = f.makeIndex();
    ASSERT_TRUE(index->open());
    EXPECT_FALSE(index->takeSetAsideNotice().isEmpty());
    EXPECT_EQ(index->update(cancel).readWhole, kLogs);
    ExpectSameAnswers(*index, f.root(), questions, "built anew");
}

TEST_F(SessionIndexFirstBuild, StoppedOrKilledHalfWayThenFinished)
{
    // Stopped: what was committed stays, the next update reads the rest.
    QString path;
    {
        auto index = f.makeIndex();
        ASSERT_TRUE(index->open());
        path = index->filePath();
        std::atomic<bool> stop{false};
        const Sessions::UpdateResult stopped = index->update(stop, [&](int done, int) {
            if (done >= kLogs / 3)
                stop = true;
        });
        EXPECT_EQ(stopped.outcome, Sessions::UpdateResult::Outcome::Cancelled);
        EXPECT_EQ(journalMode(*index), "wal");
        const qint64 kept = logRows(*index);
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, kLogs);
        ExpectSameAnswers(*index, f.root(), questions, "after a stop");
        ASSERT_TRUE(WaitForTheSync(*index));
    }

    // Killed in the middle of a commit: the journal left behind undoes it when the file is next
    // opened.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto index = f.makeIndex();
        if (!index->open())
            _exit(2);
        const std::atomic<bool> cancel{false};
        index->update(cancel, [](int done, int) {
            if (done >= kLogs / 2)
                _exit(0); // from the writer, inside its transaction
        });
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(QFile::exists(path + "-journal"));
    auto index = f.makeIndex();
    ASSERT_TRUE(index->open()) << qPrintable(index->unavailableReason());
    EXPECT_TRUE(index->takeSetAsideNotice().isEmpty());
    // Marked before anything was written unsynced, and never synced.
    EXPECT_EQ(syncMark(*index).first, 0);
    EXPECT_FALSE(syncMark(*index).second.isEmpty());
    const qint64 kept = logRows(*index);
    EXPECT_LT(kept, kLogs / 2); // the commit under way is gone
    ExpectSameAnswers(*index, f.root(), questions, "after a kill");
    EXPECT_EQ(logRows(*index), kLogs);
}

TEST_F(SessionIndexFirstBuild, WithAnotherConsoleOnTheFileItIsBuiltThroughTheSharedJournal)
{
    auto first = f.makeIndex();
    auto second = f.makeIndex();
    ASSERT_TRUE(first->open());
    ASSERT_TRUE(second->open());
    const std::atomic<bool> cancel{false};
    ASSERT_EQ(first->update(cancel).outcome, Sessions::UpdateResult::Outcome::UpToDate);
    EXPECT_EQ(syncMark(*first).first, 1); // nothing written unsynced
    EXPECT_EQ(journalMode(*first), "wal");
    EXPECT_EQ(second->update(cancel).readWhole, 0);
    ExpectSameAnswers(*second, f.root(), questions, "second console");
}

TEST_F(SessionIndexFirstBuild, AConsoleOpeningTheFileMeanwhileWaitsItsTurn)
{
    auto first = f.makeIndex();
    ASSERT_TRUE(first->open());
    std::atomic<bool> started{false};
    Sessions::UpdateResult a;
    std::thread building([&] {
        const std::atomic<bool> cancel{false};
        a = first->update(cancel, [&](int done, int) {
            if (done > 0)
                started = true;
        });
    });
    while (!started)
        std::this_thread::yield();
    auto second = f.makeIndex();
    ASSERT_TRUE(second->open()) << qPrintable(second->unavailableReason());
    const std::atomic<bool> cancel{false};
    const Sessions::UpdateResult b = second->update(cancel);
    building.join();
    EXPECT_EQ(a.outcome, Sessions::UpdateResult::Outcome::UpToDate) << qPrintable(a.error);
    EXPECT_EQ(b.outcome, Sessions::UpdateResult::Outcome::UpToDate) << qPrintable(b.error);
    EXPECT_EQ(logRows(*first), kLogs);
    EXPECT_EQ(journalMode(*second), "wal");
    ExpectSameAnswers(*first, f.root(), questions, "first console");
    ExpectSameAnswers(*second, f.root(), questions, "second console");
}

TEST(SessionIndexUnavailable, CacheFolderThatIsAFileLeavesNoIndex)
{
    QTemporaryDir store, cache;
    MakeFolders(store.path());
    Write(cache.path() + "/file", "x");
    SessionIndex::Options options;
    options.cacheFolder = cache.path() + "/file/vesk";
    SessionIndex index(store.path(), IndexFolders(), options);
    EXPECT_FALSE(index.open());
    EXPECT_FALSE(index.unavailableReason().isEmpty());
    const std::atomic<bool> cancel{false};
    EXPECT_EQ(index.update(cancel).outcome, Sessions::UpdateResult::Outcome::Failed);
    Question q;
    q.kind = QuestionKind::OpenSessions;
    EXPECT_FALSE(AnswerFromIndex(index, q));

    // Nor inside the store, which is only ever read.
    options.cacheFolder = store.path() + "/USERS/cache";
    SessionIndex inside(store.path(), IndexFolders(), options);
    EXPECT_FALSE(inside.open());
    EXPECT_FALSE(QFileInfo::exists(options.cacheFolder));
}

// Only regular files, and links to them, are logs: a pipe named .LOG would block its reader, a
// folder or a dangling link named .LOG is not a log. So on the first build (which takes the
// folders' word for what is a file) and on the updates after it (which look at each).
TEST(SessionIndexListing, OnlyRegularFilesAndLinksToThemAreLogs)
{
    Fixture f;
    MakeFolders(f.root());
    const QByteArray line = "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\r\n";
    Write(f.root() + "USERS/ann.LOG", line);
    Write(f.root() + "COMPUTERS/PC042.LOG", line);
    Write(f.root() + "elsewhere.txt", line);
    const auto path = [&](const char* name) { return QFile::encodeName(f.root() + name); };
    ASSERT_EQ(mkfifo(path("COMPUTERS/PIPE.LOG").constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkdir(f.root() + "USERS/folder.LOG"));
    ASSERT_EQ(symlink(path("elsewhere.txt").constData(), path("USERS/linked.LOG").constData()), 0);
    ASSERT_EQ(symlink(path("gone.txt").constData(), path("USERS/dangling.LOG").constData()), 0);

    const auto index = f.makeIndex();
    ASSERT_TRUE(index->open());
    const std::atomic<bool> cancel{false};
    const Sessions::UpdateResult first = index->update(cancel);
    EXPECT_EQ(first.outcome, Sessions::UpdateResult::Outcome::UpToDate) << qPrintable(first.error);
    EXPECT_EQ(first.logs, 3);
    EXPECT_EQ(first.readWhole, 3);
    EXPECT_TRUE(first.unreadableLogs.isEmpty()) << qPrintable(first.unreadableLogs.join(' '));

    Write(f.root() + "elsewhere.txt", line + line);
    const Sessions::UpdateResult next = index->update(cancel);
    EXPECT_EQ(next.outcome, Sessions::UpdateResult::Outcome::UpToDate) << qPrintable(next.error);
    EXPECT_EQ(next.logs, 3);
    EXPECT_EQ(next.readAppended + next.readWhole, 1);
    EXPECT_TRUE(next.unreadableLogs.isEmpty());
}

TEST(SessionIndexUnprivileged, ReadOnlyCacheFolderLeavesNoIndex)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere: run by tests/tools/run-unprivileged";
    QTemporaryDir store, cache;
    MakeFolders(store.path());
    ASSERT_EQ(chmod(QFile::encodeName(cache.path()).constData(), 0555), 0);
    SessionIndex::Options options;
    options.cacheFolder = cache.path();
    SessionIndex index(store.path(), IndexFolders(), options);
    EXPECT_FALSE(index.open());
    EXPECT_FALSE(index.isOpen());
    chmod(QFile::encodeName(cache.path()).constData(), 0755);
}

} // namespace
