// Little-endian byte archive for the project file, with the string length prefixes of the
// original Windows archive format. Loading never reads past the end of its buffer: every
// shortfall raises CArchiveException, which the project reader turns into a clear error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class CArchiveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CArchive {
public:
    // An archive that collects written bytes in memory.
    CArchive();
    // An archive that reads from the given bytes (not copied; they must outlive the archive).
    CArchive(const char* data, size_t size);

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }

    void WriteInt(int32_t v);
    void WriteCount(uint32_t v);
    void WriteFloat(float v);
    void WriteByte(uint8_t v);
    void WriteString(const std::string& s);
    void WriteBytes(const void* p, size_t n);

    int32_t ReadInt();
    uint32_t ReadCount();
    float ReadFloat();
    uint8_t ReadByte();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    uint64_t ReadUInt64();
    // Reads a length-prefixed string; the wide (UTF-16LE) form is converted to CP932.
    std::string ReadString();
    // Reads a count of records that each take at least minBytes, refusing a count that could
    // not fit in the bytes left (so absurd counts fail before anything is allocated).
    uint32_t ReadCountOf(size_t minBytes, const char* what);

    // While loading: `progress` hears the position at the first read past every `every` bytes;
    // when it answers false the next read throws CArchiveException (the read was stopped).
    void SetProgress(std::function<bool(size_t position)> progress, size_t every);

    size_t Remaining() const { return size_ - pos_; }
    size_t Position() const { return pos_; }
    const std::string& Buffer() const { return out_; }

private:
    void Need(size_t n, const char* what) {
        if (n > size_ - pos_) ThrowShort(what);
        if (pos_ >= nextReport_) Report();
    }
    [[noreturn]] void ThrowShort(const char* what);
    void Report();

    bool storing_;
    std::string out_;
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    std::function<bool(size_t)> progress_;
    size_t every_ = 0;
    size_t nextReport_ = SIZE_MAX;
};
