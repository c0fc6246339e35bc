#pragma once

#include <QByteArray>
#include <QString>

namespace LogArchive {

// How an entry's name is stored. A name that code page 850 holds stays in it, as readers
// of the OEM names expect, with an Info-ZIP Unicode Path copy when it has letters beyond
// ASCII (readers here then show them right). A name that 850 cannot hold is stored as
// UTF-8 with the ZIP UTF-8 flag: two such names must not both become "??.LOG".
struct StoredName {
    QByteArray name;
    bool utf8 = false;      // general-purpose bit 11
    QByteArray unicodePath; // UTF-8 copy for the Unicode Path field; empty for none
};

StoredName StoredEntryName(const QString& entryName);

} // namespace LogArchive
