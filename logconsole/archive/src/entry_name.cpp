/*
 * Chooses how an entry name is stored. A name that code page 850 holds fully is stored in 850,
 * with a UTF-8 copy only if it has non-ASCII characters; any other name is stored as UTF-8 with
 * the flag set.
 */
#include "entry_name.h"

#include "shared/Utils.h"

#include <algorithm>

namespace LogArchive {

StoredName StoredEntryName(const QString& entryName)
{
    bool exact = true;
    QByteArray oem = Utils::ToOem(entryName, &exact);
    if (!exact)
        return { entryName.toUtf8(), true, {} };
    const bool ascii = std::all_of(entryName.cbegin(), entryName.cend(),
                                   [](QChar c) { return c.unicode() < 0x80; });
    return { oem, false, ascii ? QByteArray() : entryName.toUtf8() };
}

} // namespace LogArchive
