/*
 * Finds a domain controller through the bound locator call and reads the primary domain's NetBIOS
 * and DNS names through the bound trust enumeration. The domain DN is then derived from the DNS
 * name. Each function frees the system buffer whenever one was returned.
 */
#include "shared/Utils.h"

#include "bound_entry_points.h"

namespace Utils {
namespace {

const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The locator's answer for domainName (empty: the computer's own domain); name is set
// only when a controller was found.
ResultCode LookUp(const QString& domainName, QString& name)
{
    const platform::NetGetDCNameFn netGetDcName = detail::BoundNetGetDCName();
    char16_t* buffer = nullptr;
    const ResultCode rc =
        netGetDcName(nullptr, domainName.isEmpty() ? nullptr : Utf16(domainName), &buffer);
    if (rc == 0 && buffer)
        name = QString::fromUtf16(buffer);
    if (buffer)
        platform::NetApiBufferFree(buffer);
    return rc;
}

} // namespace

ResultCode LookUpPrimaryDomainController(QString& name)
{
    return LookUp(QString(), name);
}

// The result code is dropped; name keeps its previous value when no controller is found.
void PrimaryDomainController(const QString& domainName, QString& name)
{
    LookUp(domainName, name);
}

// Each dot-separated label becomes a DC component: "corp.example.com" builds
// ",DC=corp,DC=example,DC=com", and the leading comma is then cut. The remainder and the result
// are capped at 255 characters; an empty name gives "DC=".
QString DomainDnFromDnsName(const QString& dnsName)
{
    QString rest = dnsName;
    QString dn;
    for (qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0;
         dot = rest.indexOf(QLatin1Char('.'))) {
        dn += QStringLiteral(",DC=") + rest.left(dot);
        rest = rest.mid(dot + 1, 255);
    }
    dn += QStringLiteral(",DC=") + rest;
    return dn.mid(1, 255);
}

ResultCode DomainNames(const QString& serverName, QString& netbiosName, QString& dnsName,
                       QString& domainDn)
{
    netbiosName.clear();
    dnsName.clear();
    domainDn.clear();
    const platform::DsEnumerateDomainTrustsFn enumerate = detail::BoundDsEnumerateDomainTrusts();
    platform::DsDomainTrusts* domains = nullptr;
    std::uint32_t count = 0;
    // An empty name goes to the system as an empty text, not as no name.
    const QString server = serverName.isNull() ? QStringLiteral("") : serverName;
    // Asks only for the primary domain, as the server sees it.
    const ResultCode rc = enumerate(Utf16(server), platform::kDsDomainPrimary, &domains, &count);
    if (rc != 0) {
        if (domains)
            platform::NetApiBufferFree(domains);
        return rc;
    }
    // An answer without a record names no domain.
    if (!domains || count == 0) {
        if (domains)
            platform::NetApiBufferFree(domains);
        return platform::win32::kNoSuchDomain;
    }
    // Only the first record is read. The DNS name is lowercased before the DN is built from it, so
    // an empty DNS name gives a domainDn of "DC=".
    netbiosName = domains[0].netbiosDomainName ? QString::fromUtf16(domains[0].netbiosDomainName)
                                               : QString();
    dnsName = domains[0].dnsDomainName ? AsciiLower(QString::fromUtf16(domains[0].dnsDomainName))
                                       : QString();
    platform::NetApiBufferFree(domains);
    domainDn = DomainDnFromDnsName(dnsName);
    return 0;
}

} // namespace Utils
