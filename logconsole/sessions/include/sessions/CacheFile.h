#pragma once
// Where a store's session index lives: $XDG_CACHE_HOME/vesk/ (else ~/.cache/vesk/), one file
// per store, named from a hash of the store's canonical path. Never inside the store.

#include <QString>

namespace Sessions {

// The folder of the caches, from the environment.
QString DefaultCacheFolder();

// The store's canonical path (links resolved, no trailing slash); empty when it does not exist.
QString CanonicalStorePath(const QString& logRoot);

// The index file of the store in `cacheFolder`.
QString CacheFilePath(const QString& cacheFolder, const QString& canonicalStore);

// True when `folder` is the store or lies below it.
bool IsInsideStore(const QString& folder, const QString& canonicalStore);

} // namespace Sessions
