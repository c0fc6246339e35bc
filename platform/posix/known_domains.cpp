#include "known_domains.h"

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

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
    return s;
}

} // namespace

void Remember(const std::string& dnsName, const std::string& netbiosName)
{
    if (dnsName.empty() || netbiosName.empty())
        return;
    std::lock_guard lock(mutex);
    Table()[Lower(dnsName)] = netbiosName;
}

std::string NetbiosNameOf(const std::string& dnsName)
{
    std::lock_guard lock(mutex);
    auto it = Table().find(Lower(dnsName));
    return it == Table().end() ? std::string() : it->second;
}

} // namespace platform::known_domains
