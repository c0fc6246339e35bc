#pragma once

// The ANSI code page, windows-1252, one byte to one UTF-16 unit. The five bytes the code
// page leaves unused (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the
// same number, both ways, as the Windows conversion and Qt's decoder have them: a log or a
// name holding one reads back unchanged.

namespace platform::cp1252 {

char16_t ToUnicode(unsigned char byte);
// The byte for a UTF-16 unit; -1 when windows-1252 has no such character.
int FromUnicode(char16_t unit);

} // namespace platform::cp1252
