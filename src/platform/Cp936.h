#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Texts of the measurement record are kept as code page 936 bytes, exactly as the
// files carry them. They are converted to Unicode only where a person or the file
// system sees them, through these helpers.

// Converts code page 936 bytes to UTF-8. A byte sequence that is not valid code page
// 936 becomes U+FFFD, so a damaged field still shows what can be shown.
std::string Cp936ToUtf8(std::string_view cp936);

// Converts code page 936 bytes to UTF-8; no value when the bytes are not valid code
// page 936 (for names that must map to exactly one file name).
std::optional<std::string> Cp936ToUtf8Strict(std::string_view cp936);

// Converts UTF-8 to code page 936; no value when some character has no code page 936
// form or the input is not valid UTF-8.
std::optional<std::string> Utf8ToCp936(std::string_view utf8);

// True for a byte that starts a double-byte character of code page 936.
constexpr bool IsCp936LeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// Length of the longest prefix of `text` that fits into `maxBytes` bytes without
// splitting a double-byte character.
std::size_t Cp936FitLength(std::string_view text, std::size_t maxBytes);
