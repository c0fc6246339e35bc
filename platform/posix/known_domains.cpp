/*
 * Keeps a process-wide map from lowercased DNS domain name to NetBIOS name, guarded by one mutex;
 * Remember ignores empty pairs and overwrites earlier entries, and NetbiosNameOf looks up without
 * case, giving empty when unknown.
 */
#include "known_domains.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::known_domains {
namespace {

std::mutex mutex;
std::map<std::string, std::string>& Table()
{
    static std::map<std::string, std::string> table;
    return table;
}

} // namespace

void Remember(const std::string& dnsName, const std::string& netbiosName)
{
    if (dnsName.empty() || netbiosName.empty())
        return;
    std::lock_guard lock(mutex);
    Table()[AsciiLower(dnsName)] = netbiosName;
}

std::string NetbiosNameOf(const std::string& dnsName)
{
    std::lock_guard lock(mutex);
    auto it = Table().find(AsciiLower(dnsName));
    return it == Table().end() ? std::string() : it->second;
}

} // namespace platform::known_domains
