#include "scene/Text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Folds one character (a byte, or a lead and trail byte pair) to its lower-case form.
unsigned FoldChar(unsigned c) {
    if (c < 0x100) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0x8260 && c <= 0x8279) return c + 0x21;  // full-width A..Z
    if (c >= 0x839F && c <= 0x83B6) return c + 0x20;  // Greek capitals
    return c;
}

unsigned NextChar(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (IsLeadByte(c) && i < s.size()) return (static_cast<unsigned>(c) << 8) | static_cast<unsigned char>(s[i++]);
    return c;
}

// Runs iconv over the whole input, replacing what does not convert.
std::string Convert(const char* to, const char* from, const char* in, size_t inLen, size_t unit,
                    const char* replacement) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in, inLen);
    std::vector<char> buf(inLen * 4 + 16);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLen;
    while (srcLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), dst - buf.data());
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // Invalid or incomplete input, or a character the target lacks: replace one unit
            // (unit 0: one UTF-8 character, whatever its length) and go on.
            out += replacement;
            size_t want = unit;
            if (unit == 0) {
                const unsigned char lead = static_cast<unsigned char>(*src);
                want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                for (size_t k = 1; k < want && k < srcLeft; ++k)
                    if ((static_cast<unsigned char>(src[k]) & 0xC0) != 0x80) want = k;  // a broken sequence ends early
            }
            const size_t skip = srcLeft < want ? srcLeft : want;
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf.data(), dst - buf.data());
    iconv_close(cd);
    return out;
}

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

int MbsICmp(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned ca = FoldChar(NextChar(a, i));
        const unsigned cb = FoldChar(NextChar(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string ToUtf8(std::string_view cp932) {
    if (IsAscii(cp932)) return std::string(cp932);
    return Convert("UTF-8", "CP932", cp932.data(), cp932.size(), 1, "\xEF\xBF\xBD");
}

std::string Utf16ToCp932(const std::u16string& text) {
    return Convert("CP932", "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2, 2, "?");
}

std::string Utf8ToCp932(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return Convert("CP932", "UTF-8", utf8.data(), utf8.size(), 0, "?");
}

std::string MbsFold(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned c = FoldChar(NextChar(s, i));
        if (c > 0xFF) out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}
