/*
 * Reads, changes and tests the test domain outside the tool by running the OpenLDAP command-line
 * tools and kinit as child processes. Values and Value run a base-scope ldapsearch. Replace,
 * AddValue and RemoveValue each pass one LDIF change to ldapmodify through Modify. CanLogOn asks
 * kinit for a ticket, and LockOut repeats CanLogOn with wrong passwords. Each helper waits for its
 * process with a timeout. A start failure, a timeout or a nonzero exit comes back as an empty
 * result or false, and LockOut ignores the results.
 */
#include "DirectoryProbe.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace DirectoryProbe {

QStringList Values(const QString& host, const QString& dn, const QString& attribute)
{
    QProcess search;
    search.start(QStringLiteral("ldapsearch"),
                 {QStringLiteral("-Y"), QStringLiteral("GSSAPI"), QStringLiteral("-Q"),
                  QStringLiteral("-LLL"), QStringLiteral("-o"), QStringLiteral("ldif-wrap=no"),
                  QStringLiteral("-H"), QStringLiteral("ldap://") + host, QStringLiteral("-b"), dn,
                  QStringLiteral("-s"), QStringLiteral("base"), QStringLiteral("(objectClass=*)"),
                  attribute});
    // A failed or timed-out search gives an empty list, the same result as an attribute with no
    // value, so callers cannot tell the two apart.
    if (!search.waitForFinished(30000) || search.exitCode() != 0)
        return {};
    QStringList values;
    // LDIF writes a plain value as "name: value" and a base64 one as "name:: value". With
    // ldif-wrap=no each value stays on one line, so splitting on newlines yields whole values. The
    // prefix match ignores case, so a server that returns the attribute name in another case still
    // matches.
    const QString plain = attribute + QStringLiteral(": ");
    const QString encoded = attribute + QStringLiteral(":: ");
    for (const QString& line : QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(plain, Qt::CaseInsensitive))
            values << line.mid(plain.size());
        else if (line.startsWith(encoded, Qt::CaseInsensitive))
            values << QString::fromUtf8(QByteArray::fromBase64(line.mid(encoded.size()).toLatin1()));
    }
    // Multi-valued attributes such as a group's member come back one entry per value, in the order
    // ldapsearch printed them.
    return values;
}

QString Value(const QString& host, const QString& dn, const QString& attribute)
{
    const QStringList values = Values(host, dn, attribute);
    return values.isEmpty() ? QString() : values.first();
}

bool CanLogOn(const QString& user, const QString& password)
{
    // A cache in a temporary folder keeps the ticket that CanLogOn gets away from the test's own
    // credentials. The folder is deleted when the function returns.
    QTemporaryDir cacheFolder;
    QProcess kinit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KRB5CCNAME"),
                       QStringLiteral("FILE:") + cacheFolder.filePath(QStringLiteral("ccache")));
    kinit.setProcessEnvironment(environment);
    kinit.start(QStringLiteral("kinit"), {user});
    if (!kinit.waitForStarted(10000))
        return false;
    // kinit reads the password from standard input. Closing the write channel ends that input, so
    // kinit does not wait for more.
    kinit.write(password.toUtf8() + '\n');
    kinit.closeWriteChannel();
    return kinit.waitForFinished(30000) && kinit.exitStatus() == QProcess::NormalExit
           && kinit.exitCode() == 0;
}

namespace {

// One change of dn with ldapmodify over GSSAPI: operation is replace, add or delete.
bool Modify(const QString& host, const QString& dn, const char* operation, const QString& attribute,
            const QString& value)
{
    QProcess modify;
    modify.start(QStringLiteral("ldapmodify"),
                 {QStringLiteral("-Y"), QStringLiteral("GSSAPI"), QStringLiteral("-Q"),
                  QStringLiteral("-H"), QStringLiteral("ldap://") + host});
    if (!modify.waitForStarted(10000))
        return false;
    // For example, Modify(host, dn, "add", "member", x) sends "dn: …", "changetype: modify", "add:
    // member", "member: x", then "-" and a blank line, which ends the entry.
    modify.write(QStringLiteral("dn: %1\nchangetype: modify\n%2: %3\n%3: %4\n-\n\n")
                     .arg(dn, QLatin1String(operation), attribute, value)
                     .toUtf8());
    modify.closeWriteChannel();
    return modify.waitForFinished(30000) && modify.exitStatus() == QProcess::NormalExit
           && modify.exitCode() == 0;
}

} // namespace

bool Replace(const QString& host, const QString& dn, const QString& attribute, const QString& value)
{
    return Modify(host, dn, "replace", attribute, value);
}

bool AddValue(const QString& host, const QString& dn, const QString& attribute, const QString& value)
{
    return Modify(host, dn, "add", attribute, value);
}

bool RemoveValue(const QString& host, const QString& dn, const QString& attribute, const QString& value)
{
    return Modify(host, dn, "delete", attribute, value);
}

// Six wrong logons, one more than the five the comment names, so the lockout has taken hold by the
// time the call returns; each attempt uses a different wrong password.
void LockOut(const QString& user)
{
    // The test domain locks an account after five failures.
    for (int attempt = 0; attempt < 6; ++attempt)
        CanLogOn(user, QStringLiteral("not-the-password-%1").arg(attempt));
}

} // namespace DirectoryProbe
