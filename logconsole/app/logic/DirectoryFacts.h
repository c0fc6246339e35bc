#pragma once

// What the directory knows about a tree entry: the filters, the attributes
// read and the texts shown, in both languages.

#include "shared/Utils.h"

#include <QString>
#include <QStringList>

namespace DirectoryFacts {

enum class EntryKind { User, Computer, ThinClient };

// The search filter for a user or computer entry. The name comes from a file
// name in the log store, so it is escaped: a log named "*" or
// "x)(objectClass=*" must find nothing rather than someone else.
QString SearchFilter(EntryKind kind, const QString& entryName);

// The attributes read, in the order of the information text's lines 2 to 8.
QString AttributeNames(EntryKind kind);

// Nine lines for a user or computer: values 1 to 7 (missing ones empty), then
// the object's distinguished name.
QString InformationText(EntryKind kind, bool french, const QStringList& values, const QString& fqdn);

// Three lines, formed without asking the directory.
QString ThinClientText(bool french, const QString& entryName, const QString& dnsDomainName);

QString NotFoundText(bool french, const QString& entryName);

// "(Code : 0x0000002A)" in both languages.
QString DirectoryErrorText(Utils::ResultCode code);

// The message table's text of the code, in the user's language, then
// "(Code : 0x…)": for an LDAP code (the search), and for a Windows code or an
// HRESULT (discovery, the object read).
QString LdapFailureText(Utils::ResultCode ldapCode, bool french);
QString SystemFailureText(Utils::ResultCode code, bool french);

} // namespace DirectoryFacts
