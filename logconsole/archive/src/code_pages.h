#pragma once

#include <QByteArray>
#include <QString>

namespace LogArchive {

// 8-bit text for the archive: entry names in the OEM code page (850), the comment in
// the ANSI code page (windows-1252). A character the code page lacks becomes '?', as
// the Windows conversions do, and exact tells whether that happened.
QByteArray ToOemCodePage(const QString& text, bool* exact = nullptr);
QByteArray ToAnsiCodePage(const QString& text, bool* exact = nullptr);

} // namespace LogArchive
