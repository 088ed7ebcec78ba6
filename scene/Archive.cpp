/*
 * Encodes and decodes the project archive. A storing archive appends little-endian integers, float
 * bit patterns and length-prefixed strings to an in-memory string. A loading archive reads them
 * back from a borrowed buffer at a moving position. Every read goes through Need, which throws
 * CArchiveException when too few bytes remain and calls the progress callback once the position
 * reaches the next report mark. WriteString and ReadString share one string prefix scheme, but
 * only ReadString handles the UTF-16LE form.
 */
#include "scene/Archive.h"

#include <cstring>

#include "scene/Text.h"

CArchive::CArchive() : storing_(true) {}
CArchive::CArchive(const char* data, size_t size)
    : storing_(false), data_(reinterpret_cast<const unsigned char*>(data)), size_(size) {}

void CArchive::WriteBytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
void CArchive::WriteByte(uint8_t v) { out_.push_back(static_cast<char>(v)); }

void CArchive::WriteCount(uint32_t v) {
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    WriteBytes(b, 4);
}
void CArchive::WriteInt(int32_t v) { WriteCount(static_cast<uint32_t>(v)); }
void CArchive::WriteFloat(float v) {
    uint32_t u;
    // memcpy copies the float's bit pattern without an aliasing cast, and ReadFloat reverses it
    // the same way.
    std::memcpy(&u, &v, 4);
    WriteCount(u);
}

void CArchive::WriteString(const std::string& s) {
    const uint64_t n = s.size();
    // Lengths 255, 0xFFFE and 0xFFFF never take the shorter forms, because ReadString treats those
    // values as escapes. A 300-byte string gets FF 2C 01, and a 0xFFFE-byte one gets FF FF FF and
    // then four bytes.
    if (n < 255) {
        WriteByte(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteByte(static_cast<uint8_t>(n));
        WriteByte(static_cast<uint8_t>(n >> 8));
    } else {
        WriteByte(0xFF);
        WriteByte(0xFF);
        WriteByte(0xFF);
        if (n < 0xFFFFFFFFull) {
            WriteCount(static_cast<uint32_t>(n));
        } else {
            WriteCount(0xFFFFFFFFu);
            WriteCount(static_cast<uint32_t>(n));
            WriteCount(static_cast<uint32_t>(n >> 32));
        }
    }
    WriteBytes(s.data(), s.size());
}

void CArchive::ThrowShort(const char* what) { throw CArchiveException(std::string("the file ends inside ") + what); }

void CArchive::SetProgress(std::function<bool(size_t)> progress, size_t every) {
    progress_ = std::move(progress);
    every_ = every > 0 ? every : 1;
    // A set callback makes the next read report at once, while SIZE_MAX keeps Need from ever
    // reporting when there is none. An every of 0 counts as 1.
    nextReport_ = progress_ ? pos_ : SIZE_MAX;
}

void CArchive::Report() {
    // The next mark is set before the callback runs, so a callback that returns true is not heard
    // again until every_ more bytes are passed.
    nextReport_ = pos_ + every_;
    if (!progress_(pos_)) throw CArchiveException("the read was stopped");
}

uint8_t CArchive::ReadByte() {
    Need(1, "a value");
    return data_[pos_++];
}
uint16_t CArchive::ReadUInt16() {
    Need(2, "a value");
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}
uint32_t CArchive::ReadUInt32() {
    Need(4, "a value");
    const uint32_t v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                       (static_cast<uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
}
uint64_t CArchive::ReadUInt64() {
    const uint64_t lo = ReadUInt32();
    const uint64_t hi = ReadUInt32();
    return lo | (hi << 32);
}
uint32_t CArchive::ReadCount() { return ReadUInt32(); }
int32_t CArchive::ReadInt() { return static_cast<int32_t>(ReadUInt32()); }
float CArchive::ReadFloat() {
    const uint32_t u = ReadUInt32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

uint32_t CArchive::ReadCountOf(size_t minBytes, const char* what) {
    const uint32_t n = ReadCount();
    // Dividing the remaining bytes instead of multiplying n avoids overflow: with 10 bytes left
    // and minBytes 4, counts above 2 are refused. A minBytes of 0 skips the check.
    if (minBytes > 0 && n > Remaining() / minBytes)
        throw CArchiveException(std::string("the count of ") + what + " (" + std::to_string(n) +
                                ") is larger than the rest of the file can hold");
    return n;
}

std::string CArchive::ReadString() {
    // Length prefix: one byte, or 0xFF then 16 bits, or 0xFFFF then 32 bits, or 0xFFFFFFFF then
    // 64 bits. 0xFF 0xFFFE announces a UTF-16LE string whose own prefix follows.
    bool wide = false;
    uint64_t n = ReadByte();
    if (n == 0xFF) {
        n = ReadUInt16();
        if (n == 0xFFFE) {
            wide = true;
            n = ReadByte();
            if (n == 0xFF) n = ReadUInt16();
        }
        if (n == 0xFFFF) {
            n = ReadUInt32();
            if (n == 0xFFFFFFFFu) n = ReadUInt64();
        }
    }
    const uint64_t bytes = wide ? n * 2 : n;
    // The first test stops n * 2 from wrapping. A wide string with n = 3 takes 6 bytes and becomes
    // a 3-unit u16string before conversion.
    if ((wide && n > (UINT64_MAX / 2)) || bytes > Remaining())
        throw CArchiveException("a string is longer (" + std::to_string(n) + ") than the rest of the file");
    const char* p = reinterpret_cast<const char*>(data_ + pos_);
    pos_ += static_cast<size_t>(bytes);
    if (!wide) return std::string(p, static_cast<size_t>(n));
    std::u16string w(static_cast<size_t>(n), u'\0');
    for (size_t i = 0; i < n; ++i)
        w[i] = static_cast<char16_t>(static_cast<unsigned char>(p[2 * i]) | (static_cast<unsigned char>(p[2 * i + 1]) << 8));
    return Utf16ToCp932(w);
}
