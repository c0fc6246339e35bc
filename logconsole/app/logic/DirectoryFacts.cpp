/*
 * Builds the directory texts for tree entries: the LDAP filter and attribute list used to look an
 * entry up, and the lines that turn the read values into an information text. Line templates are
 * pairs of French and English UTF-8 literals, chosen by the language flag. Error texts append a
 * formatted code to whatever message text is available.
 */
#include "DirectoryFacts.h"

#include "shared/Utils.h"

#include <array>

namespace DirectoryFacts {

namespace {

struct LinePair {
    const char* french;
    const char* english;
};

// Lines 1 to 9 of the user and computer texts; %1 is the value.
constexpr std::array<LinePair, 9> kUserLines{{
    {"Utilisateur", "User"},
    {"Identifiant : %1", "Identifier : %1"},
    {"Description : %1", "Description : %1"},
    {"Titre : %1", "Title : %1"},
    {"Prénom : %1", "Given name : %1"},
    {"Nom : %1", "Name : %1"},
    {"Nom affiché : %1", "Display name : %1"},
    {"Email : %1", "Email : %1"},
    {"FQDN : %1", "FQDN : %1"},
}};

constexpr std::array<LinePair, 9> kComputerLines{{
    {"Ordinateur", "Ordinateur"},
    {"Nom : %1", "Name :%1"},
    {"Description : %1", "Description : %1"},
    {"Système d'exploitation : %1", "Operation system : %1"},
    {"Service pack : %1", "Service pack : %1"},
    {"Version : %1", "Version : %1"},
    {"Emplacement : %1", "Location : %1"},
    {"Nom DNS : %1", "DNS Name : %1"},
    {"FQDN : %1", "FQDN : %1"},
}};

QString Pick(const LinePair& pair, bool french)
{
    // The literals hold accented letters in UTF-8, so they are decoded as UTF-8.
    return QString::fromUtf8(french ? pair.french : pair.english);
}

} // namespace

QString SearchFilter(EntryKind kind, const QString& entryName)
{
    const QString name = Utils::LdapFilterEscape(entryName);
    if (kind == EntryKind::User)
        return QStringLiteral("(&(objectClass=user)(saMAccountName=%1))").arg(name);
    // A computer matches on either name or cn, both filled with the same escaped name.
    return QStringLiteral("(&(objectClass=computer)(|(name=%1)(cn=%1)))").arg(name);
}

QString AttributeNames(EntryKind kind)
{
    if (kind == EntryKind::User)
        return QStringLiteral("sAMAccountName;description;title;givenName;sn;displayName;mail");
    return QStringLiteral(
        "name;description;operatingSystem;operatingSystemServicePack;operatingSystemVersion;location;dNSHostName");
}

QString InformationText(EntryKind kind, bool french, const QStringList& values, const QString& fqdn)
{
    const auto& lines = kind == EntryKind::User ? kUserLines : kComputerLines;
    QStringList text;
    text.append(Pick(lines[0], french));
    for (int i = 1; i <= 7; ++i)
        text.append(Utils::FillFirst(Pick(lines[std::size_t(i)], french), values.value(i - 1)));
    text.append(Utils::FillFirst(Pick(lines[8], french), fqdn));
    return text.join(QLatin1Char('\n'));
}

QString ThinClientText(bool french, const QString& entryName, const QString& dnsDomainName)
{
    const QString dnsLabel = french ? QStringLiteral("Nom DNS : ") : QStringLiteral("DNS Name : ");
    // Only the DNS label depends on the language. Example: entry TC01 in domain corp.local gives
    // the DNS name TC01.corp.local.
    return QStringLiteral("Client léger\nNom : ") + entryName + QLatin1Char('\n') + dnsLabel + entryName
           + QLatin1Char('.') + dnsDomainName;
}

QString NotFoundText(bool french, const QString& entryName)
{
    if (french)
        return QStringLiteral("L'objet \"") + entryName + QStringLiteral("\" n'a pas été trouvé !");
    return QStringLiteral("Object \"") + entryName + QStringLiteral("\" not found !");
}

QString DirectoryErrorText(Utils::ResultCode code)
{
    return QStringLiteral("(Code : ") + Utils::FormatResultCode(code) + QLatin1Char(')');
}

namespace {

// The code's text, when the message table has one, then "(Code : 0x…)".
QString WithCode(const QString& text, Utils::ResultCode code)
{
    // An empty message text leaves just the code, with no leading space.
    return text.isEmpty() ? DirectoryErrorText(code) : text + QLatin1Char(' ') + DirectoryErrorText(code);
}

} // namespace

QString LdapFailureText(Utils::ResultCode ldapCode, bool french)
{
    return WithCode(Utils::LdapErrorText(ldapCode, french), ldapCode);
}

QString SystemFailureText(Utils::ResultCode code, bool french)
{
    return WithCode(Utils::SystemErrorText(code, french), code);
}

} // namespace DirectoryFacts
