#include "passwordtool/UserSearch.h"

#include "passwordtool/ConfigFile.h"


namespace PasswordTool {
namespace {

constexpr Utils::ResultCode kLdapNoSuchObject = 0x20;
constexpr Utils::ResultCode kLdapUserCancelled = 0x58;
// The directory objects' codes for a server lost, silent, or a cancelled read.
constexpr Utils::ResultCode kReadTimeLimit = 0x80072022;
constexpr Utils::ResultCode kReadServerDown = 0x8007203A;
constexpr Utils::ResultCode kReadCancelled = 0x800704C7;

} // namespace

DomainFacts DiscoverDomain()
{
    DomainFacts facts;
    QString name;
    facts.code = Utils::LookUpPrimaryDomainController(name);
    if (name.size() > 2 && name.startsWith(QLatin1String("\\\\")))
        name.remove(0, 2);
    facts.pdcName = name;
    const Utils::ResultCode names = Utils::DomainNames(facts.pdcName, facts.netbiosDomainName,
                                                       facts.dnsDomainName, facts.domainDn);
    if (facts.code == 0)
        facts.code = names;
    return facts;
}

NamesOutcome ClassifyNames(const UserSearchNames& names)
{
    if (names.cancelled)
        return NamesOutcome::Cancelled;
    if (names.discovered && names.domain.pdcName.isEmpty())
        return NamesOutcome::DiscoveryFailed;
    if (names.connectCode != 0)
        return NamesOutcome::ConnectFailed;
    if (names.found > 0)
        return NamesOutcome::Walk;
    if (names.searchCode == kLdapNoSuchObject)
        return NamesOutcome::BaseMissing;
    if (Utils::LdapAnswerCutShort(names.searchCode))
        return NamesOutcome::SearchFailed;
    return NamesOutcome::NothingFound;
}

UserSearchEnd RunUserSearch(const UserSearchRequest& request, const Directory::JobContext& context,
                            const std::function<void(const UserSearchNames&)>& namesFound,
                            const std::function<void(UserRow)>& rowsRead)
{
    UserSearchEnd end;
    UserSearchNames names;
    QString pdc = request.pdcName;
    QString domainDn = request.domainDn;
    names.base = request.ldapPath;
    if (pdc.isEmpty()) {
        // Start-up found no domain: it is looked for again now.
        names.discovered = true;
        names.domain = DiscoverDomain();
        pdc = names.domain.pdcName;
        domainDn = names.domain.domainDn;
        names.base = ReplaceDomainPlaceholder(request.configuredPath, names.domain.domainDn);
        if (pdc.isEmpty()) {
            namesFound(names);
            return end;
        }
    }

    // The search and the reads of what it found share one connection, and the
    // search itself brings what each row is read for (the six facts and the
    // account state): each page's rows are read from its answer as it comes,
    // so that the first rows show while the server still sends the rest.
    const QString attributes = QString::fromLatin1(kRowAttributes);
    Utils::DirectoryConnectionHold connection(pdc);
    const std::int64_t now = DirectoryTimeNow();
    bool announced = false;
    bool walkEnded = false; // given up, or the server went away
    auto readPage = [&](const QStringList& page) {
        if (!announced) {
            announced = true;
            names.found = static_cast<int>(page.size());
            // The rules tell whether a lockout still holds: read before the first row.
            if (!context.Cancelled())
                ReadDomainPolicy(pdc, domainDn, names.policy);
            names.cancelled = context.Cancelled();
            namesFound(names);
            walkEnded = names.cancelled;
        }
        for (const QString& dn : page) {
            if (walkEnded)
                return;
            if (context.Cancelled()) {
                walkEnded = true;
                return;
            }
            const QString path = Utils::DirectoryPath(pdc, dn);
            QString values;
            QStringList valueList;
            const Utils::ResultCode rc =
                Utils::ReadDirectoryAttributes(path, attributes, values, valueList);
            if (rc == 0) {
                rowsRead(UserRowFromValues(valueList, path, names.policy, now));
            } else if (rc == kReadCancelled) {
                walkEnded = true;
            } else if (rc == kReadTimeLimit || rc == kReadServerDown) {
                // The server is gone: the rest would each wait for nothing.
                end.readFailure = rc;
                walkEnded = true;
            }
            // Any other failure leaves this entry out, as before.
        }
    };
    QStringList dns;
    names.connectCode = connection.SearchDnsForReads(names.base, request.filter, attributes, dns,
                                                     names.searchCode, readPage);
    if (!announced) {
        // Nothing came: the search failed, found nothing, or was given up.
        names.found = static_cast<int>(dns.size());
        names.cancelled = context.Cancelled();
        namesFound(names);
        end.cancelled = names.cancelled;
        return end;
    }
    end.cancelled = context.Cancelled() || names.searchCode == kLdapUserCancelled;
    if (!end.cancelled && end.readFailure == 0 && names.searchCode != 0)
        end.searchCode = names.searchCode;
    return end;
}

} // namespace PasswordTool
