// Names are kept as bytes in the multi-byte code page of the files they come from (CP932,
// Shift-JIS). These helpers know its double-byte characters.
#pragma once

#include <string>
#include <string_view>

// True when c starts a double-byte character in CP932.
inline bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Case-insensitive comparison that never splits a double-byte character: ASCII letters and
// the full-width Latin and Greek letters compare without regard to case. Returns <0, 0, >0.
int MbsICmp(std::string_view a, std::string_view b);
inline bool MbsIEqual(std::string_view a, std::string_view b) { return MbsICmp(a, b) == 0; }

// CP932 bytes to UTF-8; bytes that do not decode become U+FFFD.
std::string ToUtf8(std::string_view cp932);
// UTF-16LE code units to CP932; characters CP932 lacks become '?'.
std::string Utf16ToCp932(const std::u16string& text);
// UTF-8 to CP932; characters CP932 lacks become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// A key under which names equal by MbsICmp are equal as byte strings.
std::string MbsFold(std::string_view s);
