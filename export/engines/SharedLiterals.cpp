// String literals and identifiers of the generated source files (ActionScript, Java,
// JavaScript). Names come from model files and file names that anyone may have written; a
// quote or a backslash in one must not end the literal and turn the rest of the name into
// program text.
#include <cstdio>

#include "export/Common.h"
#include "scene/Text.h"

namespace {

void AppendUnicodeEscape(std::string& out, unsigned code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04X", code & 0xFFFFu);
    out += buf;
}

// The code point of one UTF-8 sequence (a CP932 character converts to one BMP character).
unsigned DecodeUtf8(const std::string& s) {
    if (s.empty()) return 0xFFFD;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return c;
    if ((c & 0xE0) == 0xC0 && s.size() >= 2) return ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[1]) & 0x3Fu);
    if ((c & 0xF0) == 0xE0 && s.size() >= 3)
        return ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[1]) & 0x3Fu) << 6) |
               (static_cast<unsigned char>(s[2]) & 0x3Fu);
    return 0xFFFD;
}

}  // namespace

std::string SourceStringLiteralBody(std::string_view cp932, char quote) {
    std::string out;
    out.reserve(cp932.size() + 8);
    for (size_t i = 0; i < cp932.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(cp932[i]);
        if (IsLeadByte(c) && i + 1 < cp932.size()) {
            const unsigned char trail = static_cast<unsigned char>(cp932[i + 1]);
            if (trail == '\\') {
                // A double-byte character ending in the byte of a backslash: a reader taking
                // the file as UTF-8 would see an escape there, so the character goes in as
                // its Unicode escape, which every reader decodes alike.
                AppendUnicodeEscape(out, DecodeUtf8(ToUtf8(cp932.substr(i, 2))));
            } else {
                out += static_cast<char>(c);
                out += static_cast<char>(trail);
            }
            ++i;
            continue;
        }
        switch (c) {
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (c == static_cast<unsigned char>(quote)) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Never \u000A-like forms for line breaks (Java turns those into real ones before
            // it reads the literal); other control characters are safe this way everywhere.
            AppendUnicodeEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool IsPlainIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}
