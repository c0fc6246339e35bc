// The password tool's result list, timed: one search for the names, then six
// attributes of each entry, against one paged ldapsearch fetching the same
// attributes. Also the naive form, which binds once per entry.
//   bench_search [--users N] [--ou OU=Bulk]
// --users is the number of bulk users the OU holds (2,000 in the test domain).

#include "shared/Utils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Semicolon-separated: ReadDirectoryAttributes takes the string whole, while Peer splits it on ';'
// into one ldapsearch argument per attribute.
const QString kAttributes = QStringLiteral("sAMAccountName;sn;givenName;title;displayName;mail");
// Search, Ours and Peer share this filter, so every form lists the same entries.
const QString kFilter = QStringLiteral("(&(objectClass=user)(sAMAccountName=bulk*))");
// Odd, so Median takes the true middle: index 3 of the seven sorted times.
constexpr int kRounds = 7;
// The naive form reads only this many entries; main scales its per-entry time by the full count,
// e.g. 2,000 entries at 5 ms each gives 10,000 ms.
constexpr int kNaiveSample = 100;

struct Domain {
    QString pdc;
    QString base;
};

QStringList Search(const Domain& d)
{
    // If the call leaves the optional empty, an empty list results, and main reports that as a
    // count mismatch.
    std::optional<QStringList> list = QStringList();
    Utils::LdapSearchDns(Utils::ToLdapText(d.pdc), Utils::ToLdapText(d.base), Utils::ToLdapText(kFilter), list);
    return list.value_or(QStringList());
}

// Returns the number of entries whose six values were read.
int ReadAll(const Domain& d, const QStringList& dns, int limit)
{
    int read = 0;
    QString values;
    // The limit is clamped to the list size, so Ours passing dns.size() reads every entry.
    for (int i = 0; i < std::min<int>(limit, dns.size()); ++i) {
        const QString path = Utils::DirectoryPath(d.pdc, dns[i]);
        // An entry counts only when the call returns 0 and some values came back; a failed read is
        // skipped and the loop goes on.
        if (Utils::ReadDirectoryAttributes(path, kAttributes, values) == 0 && !values.isEmpty())
            ++read;
    }
    return read;
}

double Ours(const Domain& d, int& entries, double& searchMs, bool announce = true)
{
    QElapsedTimer timer;
    timer.start();
    // One connection for the name search and the reads.
    Utils::DirectoryConnectionHold hold(d.pdc);
    QStringList dns;
    Utils::ResultCode searchCode = 0;
    // With announce, the attributes go along with the name search; without it, the plain search
    // runs, timed once in main.
    if (announce)
        hold.SearchDnsForReads(d.base, kFilter, kAttributes, dns, searchCode);
    else
        hold.SearchDns(d.base, kFilter, dns, searchCode);
    // The search time runs from before the hold's construction, so it includes the connection.
    searchMs = timer.nsecsElapsed() / 1e6;
    // The hold is still alive here; it is destroyed only when the function returns.
    entries = ReadAll(d, dns, dns.size());
    return timer.nsecsElapsed() / 1e6;
}

double Peer(const Domain& d, bool& ok)
{
    // -E pr=1000/noprompt asks ldapsearch for paged results of 1,000 entries without stopping
    // between pages.
    QStringList arguments {"-Q", "-Y", "GSSAPI", "-LLL", "-H", "ldap://" + d.pdc,
                           "-E", "pr=1000/noprompt", "-b", d.base, kFilter};
    arguments += kAttributes.split(';');
    QProcess process;
    // Output is discarded rather than piped, so only the search and its transfer are timed.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start("ldapsearch", arguments);
    // A run over 120 s, a crash or a nonzero exit code counts as a failure.
    ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
         && process.exitCode() == 0;
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The vector must not be empty; for an even size this takes the upper middle.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int expectedUsers = 2000;
    QString ou = QStringLiteral("OU=Bulk");
    const QStringList arguments = app.arguments();
    // Options come in name-value pairs; a missing value, an unknown name or a --users that is not
    // a positive number prints the usage and exits 2.
    for (int i = 1; i < arguments.size(); i += 2) {
        bool ok = i + 1 < arguments.size();
        if (ok && arguments[i] == QLatin1String("--users"))
            expectedUsers = arguments[i + 1].toInt(&ok);
        else if (ok && arguments[i] == QLatin1String("--ou"))
            ou = arguments[i + 1];
        else
            ok = false;
        if (!ok || expectedUsers <= 0) {
            std::fprintf(stderr, "usage: bench_search [--users N] [--ou OU=Bulk]\n");
            return 2;
        }
    }
    Domain d;
    Utils::PrimaryDomainController("", d.pdc);
    if (d.pdc.startsWith("\\\\"))
        d.pdc.remove(0, 2);
    QString netbios, dns, domainDn;
    if (d.pdc.isEmpty() || Utils::DomainNames(d.pdc, netbios, dns, domainDn) != 0) {
        std::fprintf(stderr, "bench_search: no domain controller (run inside the test domain)\n");
        return 1;
    }
    // For example "OU=Bulk" and "DC=corp,DC=test" give "OU=Bulk,DC=corp,DC=test".
    d.base = ou + ',' + domainDn;

    const QStringList names = Search(d);
    std::printf("entries under %s: %lld\n", qPrintable(d.base), static_cast<long long>(names.size()));
    if (names.size() != expectedUsers) {
        std::fprintf(stderr, "bench_search: expected %d bulk users\n", expectedUsers);
        return 1;
    }

    // The naive form: without a held connection, every entry binds anew.
    QElapsedTimer timer;
    timer.start();
    const int naiveRead = ReadAll(d, names, kNaiveSample);
    // Divides by the sample size even when fewer entries were read; naiveRead is printed beside
    // it.
    const double naivePerEntry = timer.nsecsElapsed() / 1e6 / kNaiveSample;
    std::printf("naive (bind per entry): %.2f ms/entry over %d entries, %.0f ms for %lld\n",
                naivePerEntry, naiveRead, naivePerEntry * names.size(),
                static_cast<long long>(names.size()));

    // Held connection, walk not announced: one read per entry, each waited for.
    {
        int entries = 0;
        double searchMs = 0;
        // A single run outside the rounds, so it does not enter the median.
        const double ms = Ours(d, entries, searchMs, false);
        std::printf("held connection, reads not announced: %.0f ms (names %.0f ms)\n", ms, searchMs);
    }

    std::vector<double> ours, peer;
    for (int round = 0; round < kRounds; ++round) {
        int entries = 0;
        double searchMs = 0;
        ours.push_back(Ours(d, entries, searchMs));
        bool ok = false;
        peer.push_back(Peer(d, ok));
        std::printf("round %d: ours %.0f ms (names %.0f ms, %d entries read), ldapsearch %.0f ms%s\n",
                    round + 1, ours.back(), searchMs, entries, peer.back(), ok ? "" : " (failed)");
        // One failed ldapsearch, or a round that read fewer entries than the search listed, ends
        // the run with no summary line.
        if (!ok || entries != names.size())
            return 1;
    }
    const double o = Median(ours), p = Median(peer);
    std::printf("search ours=%.0fms peer=%.0fms ratio=%.2f\n", o, p, o / p);
    return 0;
}
