/*
 * Converts texts between code page 936 and UTF-8 through iconv, and finds where a text can be cut.
 * Pure ASCII is the same in both encodings, so it is copied without opening a converter. Other
 * texts get a Converter for the length of one call, whose callback decides whether a bad sequence
 * is replaced or ends the conversion.
 */
#include "platform/Cp936.h"

#include <cerrno>
#include <iconv.h>

namespace {

class Converter final {
  public:
    // iconv_open takes the target encoding first.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible. `onInvalid` decides what happens at a sequence
    // that cannot be converted: it returns false to give up.
    template <typename OnInvalid>
    bool Convert(std::string_view in, std::string& out, OnInvalid onInvalid) {
        // iconv wants a non-const pointer but does not change the input.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[256];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            // Appended before the result is checked, since a call that stops early may already
            // have converted something.
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc != static_cast<std::size_t>(-1))
                continue;
            // The buffer is full; `src` has moved on, so the next round continues there with an
            // empty buffer.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: an invalid or incomplete sequence at `src`.
            if (!onInvalid(out))
                return false;
            // Skips a single byte, so the one after it gets its own chance, and then resets the
            // conversion state.
            ++src;
            --srcLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

  private:
    iconv_t cd_;
};

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

} // namespace

std::string Cp936ToUtf8(std::string_view cp936) {
    if (IsAscii(cp936))
        return std::string(cp936);
    std::string out;
    // A double-byte character mostly takes three bytes in UTF-8: 100 bytes in, about 150 out.
    out.reserve(cp936.size() * 3 / 2);
    Converter conv("UTF-8", "CP936");
    if (!conv.valid()) {
        // Without a converter the ASCII bytes stay readable and each other byte becomes a question
        // mark.
        for (unsigned char c : cp936)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
    conv.Convert(cp936, out, [](std::string& o) {
        o += "\xEF\xBF\xBD";
        return true;
    });
    return out;
}

std::optional<std::string> Cp936ToUtf8Strict(std::string_view cp936) {
    if (IsAscii(cp936))
        return std::string(cp936);
    std::string out;
    Converter conv("UTF-8", "CP936");
    // Text converted before the bad sequence is dropped.
    if (!conv.valid() || !conv.Convert(cp936, out, [](std::string&) { return false; }))
        return std::nullopt;
    return out;
}

std::optional<std::string> Utf8ToCp936(std::string_view utf8) {
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string out;
    Converter conv("CP936", "UTF-8");
    if (!conv.valid())
        return std::nullopt;
    if (!conv.Convert(utf8, out, [](std::string&) { return false; }))
        return std::nullopt;
    return out;
}

std::size_t Cp936FitLength(std::string_view text, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < text.size()) {
        // A lead byte at the very end counts as one byte. For two double-byte characters and a
        // limit of 3, the second would end at 4, so the result is 2.
        std::size_t n =
            IsCp936LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i + n > maxBytes)
            break;
        i += n;
    }
    return i;
}
