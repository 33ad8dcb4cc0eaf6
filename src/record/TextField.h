#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/Cp936.h"

// Text fields of the records are fixed-size byte arrays holding a zero-terminated
// code page 936 string: a field of N bytes holds at most N - 1 bytes of text.

// The text of a field: up to its first zero byte, never past its width (a field read
// from a file may have no terminator).
template <std::size_t N> std::string_view GetTextField(const char (&field)[N]) {
    const void* nul = std::memchr(field, 0, N);
    return std::string_view(
        field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : N);
}

// Stores `text` into a field, cut to N - 1 bytes without splitting a double-byte
// character, and zero-fills the rest.
template <std::size_t N> void SetTextField(char (&field)[N], std::string_view text) {
    std::size_t n = Cp936FitLength(text, N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// Empties a field by zeroing its first byte.
template <std::size_t N> void ClearTextField(char (&field)[N]) {
    field[0] = 0;
}
