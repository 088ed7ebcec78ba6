#include "import/Tokenizer.h"

#include "import/ReadWatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "scene/Text.h"

namespace {

// What a byte does to the token being built. Lead bytes are all >= 0x81 and the special and
// blank characters all ASCII, so one table answers every byte with a single load.
enum ByteClass : unsigned char { kOrdinary, kLead, kEnd, kBlank, kQuote, kSpecial };

struct ByteClasses {
    unsigned char of[256];
    ByteClasses() {
        for (int c = 0; c < 256; ++c) {
            unsigned char k = kOrdinary;
            if (IsLeadByte(static_cast<unsigned char>(c)))
                k = kLead;
            else if (c == 0 || c == '\r' || c == '\n')
                k = kEnd;
            else if (c == ' ' || c == '\t')
                k = kBlank;
            else if (c == '"')
                k = kQuote;
            else if (c < 128 && StringSeparator::IsSpecial(static_cast<unsigned char>(c)))
                k = kSpecial;
            of[c] = k;
        }
    }
};

const ByteClasses& Classes() {
    static const ByteClasses table;
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------

StringSeparator::StringSeparator() { tokens_.reserve(64); }
StringSeparator::~StringSeparator() = default;

int StringSeparator::ReadLine() {
    tokens_.clear();
    count_ = -1;
    return -1;
}

bool StringSeparator::IsSpecial(unsigned char c) {
    switch (c) {
        case '(': case ')': case ',': case ':': case ';':
        case '=': case '[': case ']': case '{': case '}':
            return true;
        default:
            return false;
    }
}

int StringSeparator::Separate(std::string_view line) {
    copy_.assign(line.data(), line.size());
    return SeparateInPlace(copy_.data(), copy_.size());  // the string's own NUL is the sentinel
}

int StringSeparator::SeparateInPlace(char* p, size_t n) {
    const unsigned char* cls = Classes().of;
    tokens_.clear();
    // A NUL just past the line ends every scan below without a bounds check; the byte there
    // (the next line, in a file buffer) is put back before returning.
    const char saved = p[n];
    p[n] = '\0';
    auto at = [&](size_t i) { return cls[static_cast<unsigned char>(p[i])]; };
    // A lead byte carries the byte after it, unless that byte ends the line.
    auto leadStep = [&](size_t i) -> size_t { return p[i + 1] != '\0' ? 2 : 1; };
    size_t i = 0;
    for (;;) {
        unsigned char k = at(i);
        while (k == kBlank) k = at(++i);
        if (k == kEnd) {
            // A NUL inside the line ends it as well as the sentinel does.
            break;
        }
        if (k == kSpecial) {
            tokens_.emplace_back(p + i, 1);
            ++i;
            continue;
        }
        if (k == kQuote) {
            // Inside quotes blanks and special characters are ordinary; only the closing quote
            // or the end of the line stops the token. A closing quote always yields a token,
            // so "" is an empty name; a quote left open keeps what it has, if anything.
            const size_t start = ++i;
            for (;;) {
                k = at(i);
                if (k == kQuote || k == kEnd) break;
                i += k == kLead ? leadStep(i) : 1;
            }
            if (k == kQuote) {
                tokens_.emplace_back(p + start, i - start);
                ++i;
                continue;
            }
            if (i > start) tokens_.emplace_back(p + start, i - start);
            break;
        }
        // An ordinary run (lead bytes included) up to a blank, special, quote or line end.
        const size_t start = i;
        for (;;) {
            if (k == kOrdinary)
                ++i;
            else if (k == kLead)
                i += leadStep(i);
            else
                break;
            k = at(i);
        }
        tokens_.emplace_back(p + start, i - start);
    }
    p[n] = saved;
    count_ = static_cast<int>(std::min<size_t>(tokens_.size(), INT_MAX));
    return count_;
}

// ---------------------------------------------------------------------------------------

FileStringSeparator::FileStringSeparator(std::FILE* file) : file_(file) { line_.reserve(4096); }

int FileStringSeparator::ReadLine() {
    line_.clear();
    for (;;) {
        int ch = std::getc(file_);
        if (ch == EOF) {
            if (line_.empty()) {
                tokens_.clear();
                count_ = -1;
                return -1;
            }
            break;
        }
        if (ch == '\n') break;
        if (ch == '\r') {
            const int next = std::getc(file_);
            if (next != '\n' && next != EOF) std::ungetc(next, file_);
            break;
        }
        line_.push_back(static_cast<char>(ch));
        if (IsLeadByte(static_cast<unsigned char>(ch))) {
            const int trail = std::getc(file_);
            if (trail != EOF) line_.push_back(static_cast<char>(trail));
        }
    }
    line_.push_back('\0');  // room for the sentinel
    return SeparateInPlace(line_.data(), line_.size() - 1);
}

// ---------------------------------------------------------------------------------------

AsciiFileString::AsciiFileString(std::FILE* file, size_t bufferSize)
    : file_(file), buffer_(std::max(bufferSize, 2 * kMaxLine) + 1), capacity_(buffer_.size() - 1) {
    struct stat st {};
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) fileSize_ = st.st_size;
    const long at = std::ftell(file);
    bufferStart_ = at > 0 ? at : 0;
}

AsciiFileString::~AsciiFileString() = default;

bool AsciiFileString::Fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        const size_t unread = end_ - begin_;
        std::memmove(buffer_.data(), buffer_.data() + begin_, unread);
        bufferStart_ += static_cast<int64_t>(begin_);
        begin_ = 0;
        end_ = unread;
    }
    if (end_ == capacity_) return true;
    ReadWatch* watch = CurrentReadWatch();
    if (watch && watch->cancel.load(std::memory_order_relaxed)) {
        eof_ = true;
        return false;
    }
    const size_t got = std::fread(buffer_.data() + end_, 1, capacity_ - end_, file_);
    end_ += got;
    if (got == 0) eof_ = true;
    if (watch) {
        watch->total.store(std::max<int64_t>(fileSize_, 0), std::memory_order_relaxed);
        watch->done.store(bufferStart_ + static_cast<int64_t>(end_), std::memory_order_relaxed);
    }
    return got != 0;
}

namespace {
thread_local ReadWatch* tWatch = nullptr;
}  // namespace

void SetReadWatch(ReadWatch* watch) { tWatch = watch; }
ReadWatch* CurrentReadWatch() { return tWatch; }

bool AsciiFileString::NextLine(std::string_view& line) {
    while (end_ - begin_ < kMaxLine && Fill()) {
    }
    if (begin_ == end_) {
        tokens_.clear();
        count_ = -1;
        current_ = nullptr;
        return false;
    }
    char* p = buffer_.data() + begin_;
    const size_t avail = std::min(end_ - begin_, kMaxLine);
    const void* lf = std::memchr(p, '\n', avail);
    const size_t len = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) + 1 : avail;
    begin_ += len;
    current_ = p;
    lineLength_ = len;
    count_ = 0;
    tokens_.clear();
    line = std::string_view(p, len);
    return true;
}

int AsciiFileString::SplitLine() { return current_ ? SeparateInPlace(current_, lineLength_) : -1; }

int AsciiFileString::ReadLine() {
    std::string_view line;
    if (!NextLine(line)) return -1;
    return SplitLine();
}

int64_t AsciiFileString::Remaining() const {
    if (fileSize_ < 0) return INT64_MAX;
    const int64_t left = fileSize_ - (bufferStart_ + static_cast<int64_t>(begin_));
    return left > 0 ? left : 0;
}

bool AsciiFileString::SkipBytes(int64_t n) {
    if (n < 0) return false;
    if (static_cast<uint64_t>(n) <= end_ - begin_) {
        begin_ += static_cast<size_t>(n);
        return true;
    }
    if (fileSize_ >= 0) {
        if (n > Remaining()) return false;
        const int64_t target = bufferStart_ + static_cast<int64_t>(begin_) + n;
        if (fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0) return false;
        bufferStart_ = target;
        begin_ = end_ = 0;
        eof_ = false;
        return true;
    }
    // A stream of unknown length: read through it.
    n -= static_cast<int64_t>(end_ - begin_);
    begin_ = end_;
    while (n > 0) {
        if (!Fill()) return false;
        const size_t take = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(end_ - begin_)));
        begin_ += take;
        n -= static_cast<int64_t>(take);
    }
    return true;
}

bool AsciiFileString::ReadBytes(void* out, size_t n) {
    if (static_cast<uint64_t>(Remaining()) < n) return false;
    char* dst = static_cast<char*>(out);
    while (n > 0) {
        if (begin_ == end_ && !Fill()) return false;
        const size_t take = std::min(n, end_ - begin_);
        std::memcpy(dst, buffer_.data() + begin_, take);
        begin_ += take;
        dst += take;
        n -= take;
    }
    return true;
}
