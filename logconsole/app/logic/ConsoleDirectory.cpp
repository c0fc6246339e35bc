/*
 * Runs the console's directory lookups. DiscoverDomain repeats the controller and domain-name
 * lookups until a DNS domain name comes back, the attempts run out or the job is cancelled.
 * ReadEntryFacts searches for one entry and reads its attributes over one held connection. The
 * message builders give the texts shown when discovery found no controller or no DNS domain.
 */
#include "ConsoleDirectory.h"

#include "shared/LibPDC.h"

#include <QThread>

#include <exception>

namespace ConsoleDirectory {

QString PdcNotFoundText(bool french)
{
    return french ? QStringLiteral("Impossible de trouver le PDC !") : QStringLiteral("Impossible to find the PDC !");
}

QString DnsDomainNotFoundText(bool french, Utils::ResultCode namesCode)
{
    const QString text = french ? QStringLiteral("Impossible de trouver le domaine DNS !")
                                : QStringLiteral("Impossible to find the DNS domain !");
    // A zero code adds nothing; any other code puts its system text, with the code, on a second
    // line.
    return namesCode == 0 ? text : text + QLatin1Char('\n') + DirectoryFacts::SystemFailureText(namesCode, french);
}

DomainDiscovery DiscoverDomain(const Directory::JobContext& context, int maxAttempts)
{
    DomainDiscovery d;
    int attempts = 0;
    do {
        ++attempts;
        // Attempts 4 onward first wait four 50 ms slices, 200 ms in all, checking for cancellation
        // before each slice, so a cancel cuts the wait short.
        if (attempts > 3) {
            for (int slice = 0; slice < 4 && !context.Cancelled(); ++slice)
                QThread::msleep(50);
        }
        QString name;
        try {
            LibPDC::PrimaryDomainController(QString(), name);
        } catch (const std::exception&) {
            // The name stays what the lookup delivered before failing.
        }
        try {
            if (name.startsWith(QLatin1String("\\\\")))
                name.remove(0, 2);
            d.pdcName = name;
            if (d.pdcName.isEmpty())
                ++d.attemptsWithoutPdc;
            // Every attempt overwrites the names and the code, so the result holds those of the
            // last attempt made.
            d.namesCode = Utils::DomainNames(d.pdcName, d.netbiosDomainName, d.dnsDomainName, d.domainDn);
        } catch (const std::exception&) {
            // A thrown failure sets a non-empty DNS name, which ends the loop at this attempt.
            d.dnsDomainName = QStringLiteral("local");
        }
    } while (d.dnsDomainName.isEmpty() && attempts < maxAttempts && !context.Cancelled());
    return d;
}

EntryFacts ReadEntryFacts(const QString& pdcName, const QString& domainDn,
                          DirectoryFacts::EntryKind kind, const QString& entryName)
{
    EntryFacts facts;
    // The search and the read share one connection.
    Utils::DirectoryConnectionHold connection(pdcName);
    QStringList dns;
    facts.connectCode = connection.SearchDns(domainDn, DirectoryFacts::SearchFilter(kind, entryName), dns,
                                             facts.searchCode);
    // On a connect failure or no match, found stays false and path, readCode and values keep their
    // empty defaults.
    if (facts.connectCode != 0 || dns.isEmpty())
        return facts;
    facts.found = true;
    // Only the first object found is shown.
    facts.path = Utils::DirectoryPath(pdcName, dns.constFirst());
    QString joined;
    // The list form: a value holding ';' does not shift the later lines.
    facts.readCode =
        Utils::ReadDirectoryAttributes(facts.path, DirectoryFacts::AttributeNames(kind), joined, facts.values);
    return facts;
}

} // namespace ConsoleDirectory
