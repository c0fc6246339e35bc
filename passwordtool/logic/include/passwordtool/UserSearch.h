#pragma once

// The password tool's directory work, as it runs on the directory service's
// worker: finding the domain, and a search with the walk over what it found
// (one connection for both), its rows handed over as they are read.

#include "passwordtool/SearchRows.h"

#include "shared/DirectoryService.h"
#include "shared/Utils.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace PasswordTool {

struct DomainFacts {
    QString pdcName;
    QString netbiosDomainName;
    QString dnsDomainName;
    QString domainDn;
    // 0, or the failing lookup's Windows code: no controller, or its domain unknown.
    Utils::ResultCode code = 0;
    QString failure;
};

// The controller (without its leading backslashes, when longer than two
// characters) and the domain's names; start-up does not look at the names'
// code once a controller was found, but the search keeps it.
DomainFacts DiscoverDomain();

struct UserSearchRequest {
    QString pdcName;       // empty: the domain is found first
    QString ldapPath;      // the base, when pdcName is known
    QString configuredPath; // the configured base, before the domain placeholder is replaced
    QString filter;
    QString domainDn;       // where the domain's password rules are read, when pdcName is known
};

// What came of the name search, before the walk.
struct UserSearchNames {
    bool discovered = false; // the domain was found again for this search
    DomainFacts domain;
    QString base;
    Utils::ResultCode connectCode = 0; // LDAP: connecting and binding
    Utils::ResultCode searchCode = 0;  // LDAP: the search itself
    int found = 0; // entries of the first page
    bool cancelled = false; // the search was given up (Stop, or the window closed)
    // The domain's rules, read once per search: they tell whether a lockout
    // still holds, and serve the password dialog.
    PasswordPolicy policy;
};

// How the search ended.
struct UserSearchEnd {
    Utils::ResultCode searchCode = 0; // LDAP: a search cut short after some pages
    Utils::ResultCode readFailure = 0; // HRESULT: the server lost during the walk
    bool cancelled = false;
    QString failure;
};

enum class NamesOutcome {
    Walk,            // entries found: read them
    DiscoveryFailed, // no controller found, again
    ConnectFailed,   // no connection or bind
    BaseMissing,     // the base does not exist
    SearchFailed,    // the server failed or stopped answering, nothing came
    NothingFound,    // nothing matched (or the filter is not valid)
    Cancelled,       // given up: nothing to say
};
NamesOutcome ClassifyNames(const UserSearchNames& names);

// Runs on the worker. namesFound is called once: with the first page of
// entries (found is that page's size), or when the search ended with none.
// rowRead gets each row as it is read, page by page while the server still
// sends the next pages. Both on the worker.
UserSearchEnd RunUserSearch(const UserSearchRequest& request, const Directory::JobContext& context,
                            const std::function<void(const UserSearchNames&)>& namesFound,
                            const std::function<void(UserRow)>& rowRead);

} // namespace PasswordTool
