/*
 * Works out where a store's session index file lives and whether a cache folder would lie inside
 * that store. The folder is $XDG_CACHE_HOME/vesk when that variable holds an absolute path, else
 * ~/.cache/vesk. The file name comes from a hash of the store's canonical path.
 */
#include "sessions/CacheFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace Sessions {

QString DefaultCacheFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // The XDG rule: a relative path is ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(base + QStringLiteral("/vesk"));
}

QString CanonicalStorePath(const QString& logRoot)
{
    return QFileInfo(logRoot).canonicalFilePath();
}

QString CacheFilePath(const QString& cacheFolder, const QString& canonicalStore)
{
    const QByteArray digest = QCryptographicHash::hash(canonicalStore.toUtf8(), QCryptographicHash::Sha256);
    // The first 24 hex digits of the SHA-256 of the canonical path name the file, so each store
    // gets its own file in a shared cache folder.
    return QDir(cacheFolder).filePath(QStringLiteral("sessions-%1.sqlite").arg(QString::fromLatin1(digest.toHex().left(24))));
}

bool IsInsideStore(const QString& folder, const QString& canonicalStore)
{
    // The folder may not exist yet: its nearest existing parent decides.
    QString probe = QDir::cleanPath(QDir(folder).absolutePath());
    QString canonical;
    while (!probe.isEmpty()) {
        canonical = QFileInfo(probe).canonicalFilePath();
        if (!canonical.isEmpty())
            break;
        const QString up = QFileInfo(probe).path();
        if (up == probe)
            break;
        probe = up;
    }
    // No existing ancestor, or a store path that could not be resolved, counts as not inside.
    if (canonical.isEmpty() || canonicalStore.isEmpty())
        return false;
    // The '/' added to the store path keeps a sibling such as /logs2 from matching /logs.
    return canonical == canonicalStore || canonical.startsWith(canonicalStore + QLatin1Char('/'));
}

} // namespace Sessions
