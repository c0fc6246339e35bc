#pragma once

// The console's directory work, as it runs on the directory service's worker:
// the six attempts of start-up discovery, and the facts of one tree entry.

#include "DirectoryFacts.h"

#include "shared/DirectoryService.h"
#include "shared/Utils.h"

#include <QString>
#include <QStringList>

namespace ConsoleDirectory {

struct DomainDiscovery {
    QString pdcName; // without leading backslashes; empty when none was found
    QString netbiosDomainName;
    QString dnsDomainName; // "local" when the domain lookup raised a failure
    QString domainDn;
    int attemptsWithoutPdc = 0; // each gives its message, in order
    // The last attempt's DomainNames code: why the DNS domain was not found.
    Utils::ResultCode namesCode = 0;
    QString failure;
};

// The discovery's messages: one per attempt without a controller, then the
// DNS domain's with the reason and code of the last attempt.
QString PdcNotFoundText(bool french);
QString DnsDomainNotFoundText(bool french, Utils::ResultCode namesCode);

// Up to six attempts until the DNS name is known, the last three after a
// pause of 200 ms; the pauses end early when the job is cancelled. A later
// try, once the window is up, makes fewer attempts: the user waits on it.
constexpr int kStartupAttempts = 6;
DomainDiscovery DiscoverDomain(const Directory::JobContext& context, int maxAttempts = kStartupAttempts);

struct EntryFacts {
    Utils::ResultCode connectCode = 0; // LDAP: connecting and binding
    Utils::ResultCode searchCode = 0;  // LDAP: the search itself
    bool found = false;
    QString path;                      // of the first object found
    Utils::ResultCode readCode = 0;    // HRESULT of the read
    QStringList values;
    QString failure;
};

// Searches below domainDn on pdcName for the entry and reads the first
// object found, on one connection.
EntryFacts ReadEntryFacts(const QString& pdcName, const QString& domainDn,
                          DirectoryFacts::EntryKind kind, const QString& entryName);

} // namespace ConsoleDirectory
