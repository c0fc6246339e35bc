/*
 * Builds one of four session reports from an up-to-date session index: the distinct sessions are
 * fetched once, handed to the matching Sessions report function, and each result becomes a row of
 * text fields, one per caption, plus the log and start line the row points at. Captions, day
 * names, end texts and the summary follow the `french` flag. When the index gives no session list,
 * the report carries only an error and `ok` stays false; otherwise `ok` is set once the switch is
 * done.
 */
#include "SessionReport.h"

namespace StoreSearch {
namespace {

QString Stamp(History::WallSeconds s)
{
    return History::FromWallSeconds(s).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// A closed session shows its end stamp; an open one shows "(open)" when `isStillOpen` holds, else
// "(unknown)".
QString EndText(const Sessions::IndexedSession& s, bool french)
{
    if (!s.isOpen())
        return Stamp(s.end);
    return s.isStillOpen() ? (french ? QStringLiteral("(ouverte)") : QStringLiteral("(open)"))
                           : (french ? QStringLiteral("(inconnue)") : QStringLiteral("(unknown)"));
}

// The row points at the session's own log and the line its session starts at, so the window can
// open it there.
ReportRow RowOf(const Sessions::IndexedSession& s, QStringList fields)
{
    return {LogStore::LogCategory(s.category), s.entry, s.startLine, std::move(fields)};
}

// Two decimals, e.g. 5400 seconds gives "1.50".
QString Hours(qint64 seconds)
{
    return QString::number(seconds / 3600.0, 'f', 2);
}

} // namespace

Report MakeReport(Sessions::SessionIndex& index, const ReportRequest& request, bool french, History::WallSeconds now,
                  const std::atomic<bool>* cancel)
{
    Report report;
    const auto sessions = Sessions::DistinctSessions(index, cancel);
    // An empty optional means the index could not list its sessions; no report kind is then tried.
    if (!sessions) {
        report.error = french ? QStringLiteral("l'index des sessions n'a pas pu répondre") : QStringLiteral("the session index could not answer");
        return report;
    }
    // The literals are decoded as UTF-8 because the French ones carry accents.
    auto tr = [french](const char* fr, const char* en) { return QString::fromUtf8(french ? fr : en); };
    switch (request.kind) {
    case ReportKind::Simultaneous: {
        report.captions = {tr("Utilisateur", "User"), tr("Ordinateur", "Computer"), tr("Ouverture", "Logon"),
                           tr("Fermeture", "Logoff"), tr("Autre ordinateur", "Other computer"),
                           tr("Ouverture", "Logon"), tr("Fermeture", "Logoff")};
        const Sessions::OverlapReport found = Sessions::SimultaneousSessions(*sessions, now);
        // Each overlap is one row: the first session's user, computer and times, then the
        // second's; the row opens the second session's log.
        for (const Sessions::Overlap& o : found.overlaps)
            report.rows.push_back(RowOf(o.second, {o.first.user, o.first.computer, Stamp(o.first.start), EndText(o.first, french),
                                                   o.second.computer, Stamp(o.second.start), EndText(o.second, french)}));
        report.summary = tr("%1 chevauchement(s). %2 session(s) sans fin connue laissée(s) de côté.",
                            "%1 overlap(s). %2 session(s) without a known end left out.")
                             .arg(found.overlaps.size())
                             .arg(found.endUnknown);
        break;
    }
    case ReportKind::OutsideHours: {
        report.captions = {tr("Utilisateur", "User"), tr("Ordinateur", "Computer"), tr("Ouverture", "Logon"),
                           tr("Jour", "Day"), tr("Fermeture", "Logoff")};
        // Day names come from a locale in the window's language, not from the system's.
        const QLocale locale(french ? QLocale::French : QLocale::English);
        for (const Sessions::IndexedSession& s : Sessions::LogonsOutsideHours(*sessions, request.hours))
            report.rows.push_back(RowOf(s, {s.user, s.computer, Stamp(s.start),
                                            locale.dayName(History::FromWallSeconds(s.start).date().dayOfWeek()),
                                            EndText(s, french)}));
        // The second `arg` takes two strings at once and fills %2 with the day's start and %3 with
        // its end.
        report.summary = tr("%1 ouverture(s) de session avant %2, à partir de %3 ou en fin de semaine.",
                            "%1 logon(s) before %2, from %3 on or at the weekend.")
                             .arg(report.rows.size())
                             .arg(request.hours.dayStart.toString(QStringLiteral("HH:mm")), request.hours.dayEnd.toString(QStringLiteral("HH:mm")));
        break;
    }
    case ReportKind::NoLogon: {
        report.captions = {tr("Type", "Kind"), tr("Nom", "Name"), tr("Dernière ouverture", "Last logon"), tr("Jours", "Days")};
        // Each idle user or computer points at its last session, whose start is the shown last
        // logon.
        for (const Sessions::Idle& i : Sessions::NoLogonSince(*sessions, request.days, now))
            report.rows.push_back(RowOf(i.last, {i.kind == Sessions::Idle::Kind::User ? tr("Utilisateur", "User") : tr("Ordinateur", "Computer"),
                                                 i.name, Stamp(i.last.start), QString::number(i.days)}));
        report.summary = tr("%1 sans ouverture de session depuis %2 jours.", "%1 without a logon for %2 days.")
                             .arg(report.rows.size())
                             .arg(request.days);
        break;
    }
    case ReportKind::Use: {
        report.captions = {request.ofComputer ? tr("Utilisateur", "User") : tr("Ordinateur", "Computer"),
                           tr("Ouverture", "Logon"), tr("Fermeture", "Logoff"), tr("Heures", "Hours")};
        // The period runs from midnight of the first day to midnight after the last, so the last
        // day counts whole: 1 to 3 March gives 1 March 00:00 up to 4 March 00:00.
        const History::WallSeconds from = History::ToWallSeconds(request.from, QTime(0, 0));
        const History::WallSeconds to = History::ToWallSeconds(request.to.addDays(1), QTime(0, 0));
        const Sessions::Use use = Sessions::UseOver(*sessions, request.ofComputer, request.name, from, to);
        for (const Sessions::IndexedSession& s : use.sessions)
            report.rows.push_back(RowOf(s, {request.ofComputer ? s.user : s.computer, Stamp(s.start), EndText(s, french),
                                            s.isOpen() ? QString() : Hours(s.end - s.start)}));
        report.summary = tr("%1 session(s), %2 %3, %4 heure(s) sur la période ; %5 sans fin connue.",
                            "%1 session(s), %2 %3, %4 hour(s) in the period; %5 without a known end.")
                             .arg(use.sessions.size())
                             .arg(use.partners)
                             .arg(request.ofComputer ? tr("utilisateur(s) distinct(s)", "distinct user(s)")
                                                     : tr("ordinateur(s) distinct(s)", "distinct computer(s)"))
                             .arg(Hours(use.seconds))
                             .arg(use.endUnknown);
        break;
    }
    }
    // Reached only when the index answered, whatever kind was asked.
    report.ok = true;
    return report;
}

} // namespace StoreSearch
