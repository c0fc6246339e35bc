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

// The LDAP codes of a server lost or silent (server down, timeout, connect error).
bool ServerWentAway(Utils::ResultCode searchCode)
{
    return searchCode == 0x51 || searchCode == 0x55 || searchCode == 0x5B;
}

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
    // account state): the walk then reads every row from its answer.
    const QString attributes = QString::fromLatin1(kRowAttributes);
    Utils::DirectoryConnectionHold connection(pdc);
    QStringList dns;
    names.connectCode = connection.SearchDnsForReads(names.base, request.filter, attributes, dns,
                                                     names.searchCode);
    names.found = static_cast<int>(dns.size());
    // A server that stopped answering in the middle of the search would only
    // make the policy's read wait out its own time limit too.
    if (!dns.isEmpty() && !context.Cancelled() && !ServerWentAway(names.searchCode))
        ReadDomainPolicy(pdc, domainDn, names.policy);
    names.cancelled = context.Cancelled();
    namesFound(names);
    if (names.connectCode != 0 || dns.isEmpty() || names.cancelled) {
        end.cancelled = names.cancelled;
        return end;
    }
    if (names.searchCode != 0 && names.searchCode != kLdapUserCancelled)
        end.searchCode = names.searchCode;

    const std::int64_t now = DirectoryTimeNow();
    for (const QString& dn : dns) {
        if (context.Cancelled()) {
            end.cancelled = true;
            break;
        }
        const QString path = Utils::DirectoryPath(pdc, dn);
        QString values;
        QStringList valueList;
        const Utils::ResultCode rc = Utils::ReadDirectoryAttributes(path, attributes, values, valueList);
        if (rc == 0) {
            rowsRead(UserRowFromValues(valueList, path, names.policy, now));
        } else if (rc == kReadCancelled) {
            end.cancelled = true;
            break;
        } else if (rc == kReadTimeLimit || rc == kReadServerDown) {
            // The server is gone: the rest would each wait for nothing.
            end.readFailure = rc;
            break;
        }
        // Any other failure leaves this entry out, as before.
    }
    return end;
}

} // namespace PasswordTool
