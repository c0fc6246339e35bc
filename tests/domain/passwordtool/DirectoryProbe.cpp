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
    if (!search.waitForFinished(30000) || search.exitCode() != 0)
        return {};
    QStringList values;
    const QString plain = attribute + QStringLiteral(": ");
    const QString encoded = attribute + QStringLiteral(":: ");
    for (const QString& line : QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(plain, Qt::CaseInsensitive))
            values << line.mid(plain.size());
        else if (line.startsWith(encoded, Qt::CaseInsensitive))
            values << QString::fromUtf8(QByteArray::fromBase64(line.mid(encoded.size()).toLatin1()));
    }
    return values;
}

QString Value(const QString& host, const QString& dn, const QString& attribute)
{
    const QStringList values = Values(host, dn, attribute);
    return values.isEmpty() ? QString() : values.first();
}

bool CanLogOn(const QString& user, const QString& password)
{
    QTemporaryDir cacheFolder;
    QProcess kinit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KRB5CCNAME"),
                       QStringLiteral("FILE:") + cacheFolder.filePath(QStringLiteral("ccache")));
    kinit.setProcessEnvironment(environment);
    kinit.start(QStringLiteral("kinit"), {user});
    if (!kinit.waitForStarted(10000))
        return false;
    kinit.write(password.toUtf8() + '\n');
    kinit.closeWriteChannel();
    return kinit.waitForFinished(30000) && kinit.exitStatus() == QProcess::NormalExit
           && kinit.exitCode() == 0;
}

} // namespace DirectoryProbe
