#pragma once

// The message table behind FormatMessage: our own texts for every code that
// this layer and the directory return. Lines end with "\r\n", as the system's do.

#include "platform/result_codes.h"

#include <cstdint>

namespace platform {

constexpr std::uint32_t kFormatMessageIgnoreInserts = 0x200;
constexpr std::uint32_t kFormatMessageFromSystem = 0x1000;

// Copies the text of code into buffer (size in characters, terminator
// included) and returns its length; 0 when there is no text or no room.
std::uint32_t FormatMessage(std::uint32_t flags, ResultCode code, std::uint32_t languageId,
                            char16_t* buffer, std::uint32_t size);

} // namespace platform
