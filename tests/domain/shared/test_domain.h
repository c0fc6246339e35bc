#pragma once

// What the domain tests know of the test domain, found the way the programs
// find it.

#include "shared/Utils.h"

#include <cstdlib>

namespace test_domain {

inline QString PdcName()
{
    QString name;
    Utils::PrimaryDomainController("", name);
    if (name.startsWith("\\\\"))
        name.remove(0, 2);
    return name;
}

inline QString BaseDn()
{
    const char* base = std::getenv("VESK_TEST_BASE_DN");
    return base && *base ? QString::fromUtf8(base) : QStringLiteral("DC=corp,DC=example,DC=test");
}

inline QString Path(const QString& dn)
{
    return QStringLiteral("LDAP://%1/%2").arg(PdcName(), dn);
}

inline QString StaffDn(const QString& cn)
{
    return QStringLiteral("CN=%1,OU=Staff,%2").arg(cn, BaseDn());
}

// The seeded users' password, from the environment only.
inline QString UserPassword()
{
    for (const char* name : {"VESK_TEST_USER_PASSWORD", "VESK_USER_PASSWORD"})
        if (const char* value = std::getenv(name); value && *value)
            return QString::fromUtf8(value);
    return {};
}

// An address in the namespace's loopback that nobody listens on.
inline const char* kUnreachableHost = "127.0.0.99";

} // namespace test_domain
