#pragma once

// What the tests check the tool against: the directory as ldapsearch sees it,
// and a Kerberos logon with a password.

#include <QString>
#include <QStringList>

namespace DirectoryProbe {

// The values of attribute on the entry dn, read with ldapsearch over GSSAPI.
QStringList Values(const QString& host, const QString& dn, const QString& attribute);
QString Value(const QString& host, const QString& dn, const QString& attribute);

// True when user@realm gets a ticket with password (into a throw-away cache).
bool CanLogOn(const QString& user, const QString& password);

// Sets attribute of dn to value with ldapmodify over GSSAPI, as an
// administrator's tool would; true on success.
bool Replace(const QString& host, const QString& dn, const QString& attribute, const QString& value);

// Adds value to, or removes it from, attribute of dn (a group's members).
bool AddValue(const QString& host, const QString& dn, const QString& attribute, const QString& value);
bool RemoveValue(const QString& host, const QString& dn, const QString& attribute, const QString& value);

// Locks user out: logons with a wrong password until the domain locks it.
void LockOut(const QString& user);

} // namespace DirectoryProbe
