// Line tokenizers for Metasequoia text files.
//
// A line is cut into tokens at blanks and around the ten special characters ( ) , : ; = [ ] { };
// a double-quoted run is one token (without its quotes, blanks kept), and a CP932 lead byte
// always carries the byte after it, so a trail byte that happens to equal '[' or '\' never
// splits a name.
//
// Tokens are views into the line held by the tokenizer; they stay valid until the next
// ReadLine or Separate. The token list is reused from line to line, so splitting a line
// allocates nothing once the list has grown to the longest line's size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class StringSeparator {
public:
    StringSeparator();
    virtual ~StringSeparator();
    StringSeparator(const StringSeparator&) = delete;
    StringSeparator& operator=(const StringSeparator&) = delete;

    // Reads and splits the next line; returns its token count, -1 at end of file. The base
    // class has no source and always reports end of file.
    virtual int ReadLine();

    // Splits one line of text (a copy is kept, so the argument need not outlive the tokens).
    int Separate(std::string_view line);

    // Token count of the current line; -1 after end of file.
    int Count() const { return count_; }
    // Token i of the current line; empty when i is outside the line, so callers that probe
    // ahead never read outside the list.
    std::string_view Token(int i) const {
        return (i >= 0 && i < count_) ? tokens_[static_cast<size_t>(i)] : std::string_view();
    }
    std::string_view Last() const { return Token(count_ - 1); }

    static bool IsSpecial(unsigned char c);

protected:
    // Splits the bytes [p, p + n) without copying them; the caller keeps them alive. p[n]
    // must be writable: it is borrowed as an end marker and restored.
    int SeparateInPlace(char* p, size_t n);

    std::vector<std::string_view> tokens_;
    int count_ = 0;

private:
    std::string copy_;  // the line given to Separate
};

// Reads byte by byte into a growing buffer; a line ends at LF, CR, CR LF or end of file.
class FileStringSeparator : public StringSeparator {
public:
    explicit FileStringSeparator(std::FILE* file);
    int ReadLine() override;

private:
    std::FILE* file_;
    std::vector<char> line_;
};

// The reader's tokenizer: a line ends after its line feed or after 8,190 bytes, whichever
// comes first (a longer physical line arrives as several lines). The file is read through a
// large buffer of its own, so the stream position the binary blocks of a file are measured
// from is the tokenizer's, not the stream's: use SkipBytes / ReadBytes for them.
class AsciiFileString : public StringSeparator {
public:
    static constexpr size_t kMaxLine = 8190;

    explicit AsciiFileString(std::FILE* file, size_t bufferSize = size_t(1) << 20);
    ~AsciiFileString() override;
    int ReadLine() override;
    // ReadLine in two steps, for callers that can read some lines without their tokens: the
    // next line's bytes (valid until the next read; false at end of file), then its tokens.
    bool NextLine(std::string_view& line);
    int SplitLine();

    // Bytes between the current position and the end of the file.
    int64_t Remaining() const;
    // Moves the position forward by n bytes; false (position unchanged) when n is negative
    // or runs past the end of the file.
    bool SkipBytes(int64_t n);
    // Copies the next n bytes out and moves past them; false (position unchanged) when fewer
    // than n bytes are left.
    bool ReadBytes(void* out, size_t n);

private:
    bool Fill();  // keeps what is unread, then reads as much as fits; false at end of file

    std::FILE* file_;
    std::vector<char> buffer_;  // one byte more than capacity_, for the end marker
    size_t capacity_;
    size_t begin_ = 0;       // first unread byte in buffer_
    size_t end_ = 0;         // one past the last valid byte in buffer_
    int64_t bufferStart_ = 0;  // file offset of buffer_[0]
    int64_t fileSize_ = -1;    // -1 when the stream cannot tell
    bool eof_ = false;
    char* current_ = nullptr;  // the line NextLine returned
    size_t lineLength_ = 0;
};
