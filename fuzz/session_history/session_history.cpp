// The session-line reader, the session builder and the history model on any text: the cheap
// test never turns away a line the reader would take, names and sessions stay consistent, and
// the model's rows stay bounded whatever dates the lines hold. A line read straight from its
// bytes reads as its decoded text does.
#include "FuzzCheck.h"

#include "history/HistoryModel.h"
#include "history/SessionBuilder.h"
#include "history/SessionLine.h"
#include "history/SessionLineBytes.h"
#include "viewer/LogDecoding.h"

#include <QStringTokenizer>

namespace {

// Holds a built model to the log it came from: totals against the session count, days strictly
// ascending with valid dates and at least one bar each, and each bar inside its day and pointing
// at a real session. The bar count must stay within its bound, and every logon must be counted in
// one hour slot.
void checkModel(const History::SessionLog& log, const History::HistoryModel& model)
{
    using namespace History;
    FUZZ_CHECK(model.totals.sessions == qint64(log.sessions.size()), "sessions " << model.totals.sessions);
    std::size_t bars = 0;
    for (size_t d = 0; d < model.days.size(); ++d) {
        const HistoryDay& day = model.days[d];
        FUZZ_CHECK(day.date.isValid(), "day " << d << " has no date");
        FUZZ_CHECK(!day.bars.empty(), "day " << d << " has no bar");
        if (d > 0) FUZZ_CHECK(model.days[d - 1].date < day.date, "days out of order at " << d);
        for (const DayBar& bar : day.bars) {
            // A day has 86400 seconds. toSecond may equal it, for a bar that runs to midnight.
            FUZZ_CHECK(0 <= bar.fromSecond && bar.fromSecond <= bar.toSecond && bar.toSecond <= 86400,
                       "bar from " << bar.fromSecond << " to " << bar.toSecond << " on day " << d << " ("
                                   << day.date.toString(Qt::ISODate).toStdString() << "), session " << bar.session);
            FUZZ_CHECK(bar.session < log.sessions.size(), "bar of session " << bar.session);
        }
        bars += day.bars.size();
    }
    // A session gets a bar on each of its days up to kLongSessionDays, two beyond.
    FUZZ_CHECK(bars <= log.sessions.size() * (kLongSessionDays + 2),
               bars << " bars for " << log.sessions.size() << " sessions");
    FUZZ_CHECK(model.totals.openSessions <= model.totals.sessions, "open " << model.totals.openSessions);
    qint64 perHour = 0;
    // The hourly counts must add up to the session total: each session counts once, in one hour.
    for (qint64 n : model.logonsPerHour) perHour += n;
    FUZZ_CHECK(perHour == model.totals.sessions, "logons per hour add up to " << perHour);
}

// The reading from bytes, where it reads the line at all, is the decoded line's.
void checkBytesReading(QStringView line)
{
    using namespace History;
    // The line goes to UTF-8, and those same bytes are then decoded as Ansi, so both readings see
    // identical bytes even when the text is not ASCII.
    const QByteArray bytes = line.toUtf8();
    ByteSessionLine fast;
    // The byte reader may decline a line; only lines it reads are compared.
    if (!ReadSessionLineBytes(bytes, &fast))
        return;
    LineDecoder decoder(LogEncoding::Ansi);
    const SessionLine plain = ParseSessionLine(decoder.decode(bytes));
    FUZZ_CHECK(fast.kind == plain.kind, "kind " << int(fast.kind) << " from bytes, " << int(plain.kind) << " decoded: "
                                               << Fuzz::show(line.toString()));
    if (fast.kind == LineKind::Other)
        return;
    // fast.day counts days from 1970-01-01, Julian day 2440588, so day 0 gives that date.
    FUZZ_CHECK(QDate::fromJulianDay(fast.day + 2440588) == plain.date, "date of " << Fuzz::show(line.toString()));
    if (fast.kind == LineKind::Day)
        return;
    // Byte fields become text one byte per character, for comparison with the decoded fields.
    auto same = [](std::string_view a, const QString& b) { return QString::fromLatin1(a.data(), qsizetype(a.size())) == b; };
    // Milliseconds are dropped in the comparison: 37 845 500 ms is 37 845 seconds.
    FUZZ_CHECK(fast.marker == plain.marker && fast.seconds == plain.time.msecsSinceStartOfDay() / 1000 &&
                   same(fast.server, plain.server) && same(fast.computer, plain.computer) && same(fast.user, plain.user),
               "read otherwise from bytes: " << Fuzz::show(line.toString()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace History;
    Fuzz::Input in(data, size);
    // First bytes 0 to 15 give a limit of that many kept sessions, 0 included; any other byte
    // gives the default.
    const std::uint8_t keptByte = in.byte();
    const QString text = QString::fromUtf8(in.rest());

    // A small limit now and then, so the sessions beyond it are counted, not kept.
    const std::size_t kept = keptByte < 16 ? keptByte : SessionBuilder::kDefaultKeptSessions;
    // This builder keeps at most kept sessions. The second builder reports each session to its
    // callback, and heard counts them, so the kept sessions plus those left out can be checked
    // against that count.
    SessionBuilder builder(kept);
    std::size_t heard = 0;
    SessionBuilder listening([&](const Session&, const QString&) { ++heard; });
    qint64 number = 0;
    // Lines split on LF only, so a CR stays at the end of its line, as it would in a CRLF file.
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        const SessionLine parsed = ParseSessionLine(line);
        // MayBeSessionLine is a prefilter: it may pass lines that read as Other, but may not
        // reject one that reads as anything else.
        if (!MayBeSessionLine(line))
            FUZZ_CHECK(parsed.kind == LineKind::Other,
                       "MayBeSessionLine turns away a line read as kind " << int(parsed.kind) << ": " << Fuzz::show(line.toString()));
        if (parsed.kind == LineKind::Logon || parsed.kind == LineKind::Logoff) {
            FUZZ_CHECK(parsed.time.isValid(), "a session line without a time: " << Fuzz::show(line.toString()));
            FUZZ_CHECK(!parsed.user.isEmpty() || !parsed.computer.isEmpty(),
                       "a session line with neither user nor computer: " << Fuzz::show(line.toString()));
        }
        if (parsed.kind == LineKind::Day)
            FUZZ_CHECK(parsed.date.isValid(), "a day line without a date: " << Fuzz::show(line.toString()));
        checkBytesReading(line);
        // Both builders get the same lines with the same numbers, so their sessions correspond.
        builder.addLine(number, line);
        listening.addLine(number, line);
        ++number;
    }
    const SessionLog log = builder.finish();
    const SessionLog heardLog = listening.finish();
    // Every line fed is counted, whether it was read or not.
    FUZZ_CHECK(log.lines == number, "lines " << log.lines << " of " << number);
    FUZZ_CHECK(log.firstUnreadable.size() <= std::size_t(SessionBuilder::kUnreadableKept), "kept unreadable lines");
    FUZZ_CHECK(qint64(log.firstUnreadable.size()) <= log.unreadableLines, "unreadable lines");
    FUZZ_CHECK(log.sessions.size() <= kept, log.sessions.size() << " sessions kept of " << kept);
    FUZZ_CHECK(qint64(log.sessions.size()) + log.sessionsLeftOut == qint64(heard),
               log.sessions.size() << " kept and " << log.sessionsLeftOut << " left out, the listener heard " << heard);
    for (size_t i = 0; i < log.sessions.size(); ++i) {
        const Session& s = log.sessions[i];
        FUZZ_CHECK(s.user >= 0 && s.user < log.names.size() && s.computer >= 0 && s.computer < log.names.size()
                       && s.server >= 0 && s.server < log.names.size(),
                   "session " << i << " names out of range");
        // Sessions are kept in strictly rising start-line order.
        if (i > 0) FUZZ_CHECK(log.sessions[i - 1].startLine < s.startLine, "sessions out of line order at " << i);
        // A closed session ends on a later line than the one it starts on.
        if (!s.isOpen()) FUZZ_CHECK(s.endLine > s.startLine, "session " << i << " ends on line " << s.endLine);
    }
    // The model is built for each kind of owner, and each build must pass every check.
    for (LogOwner owner : {LogOwner::User, LogOwner::Computer, LogOwner::ThinClient})
        checkModel(log, BuildHistoryModel(log, owner));
    return 0;
}
