// A small JSON text builder for the command line's reports. Floats are written in the shortest
// form that reads back as the same 32-bit value.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

class JsonOut {
public:
    // Keeps the whole text in `text`.
    JsonOut() = default;
    // Hands the text to `sink` piece by piece as it grows, so that a report of any length needs
    // only a small buffer; Finish writes the rest.
    explicit JsonOut(std::FILE* sink) : sink_(sink) { text.reserve(kPiece + 4096); }
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;

    // What has not been handed to the sink yet (everything without one).
    std::string text;

    void Raw(std::string_view s) {
        text += s;
        Spill();
    }
    void Int(long long v) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
        Spill();
    }
    void Float(float v) {
        if (!std::isfinite(v)) {
            // JSON has no infinities or NaN; null keeps the document valid.
            text += "null";
            return;
        }
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
        Spill();
    }
    // `utf8` must already be UTF-8.
    void String(std::string_view utf8) {
        text += '"';
        for (unsigned char c : utf8) {
            switch (c) {
                case '"': text += "\\\""; break;
                case '\\': text += "\\\\"; break;
                case '\n': text += "\\n"; break;
                case '\r': text += "\\r"; break;
                case '\t': text += "\\t"; break;
                default:
                    if (c < 0x20) {
                        static const char* hex = "0123456789abcdef";
                        text += "\\u00";
                        text += hex[c >> 4];
                        text += hex[c & 15];
                    } else {
                        text += static_cast<char>(c);
                    }
            }
        }
        text += '"';
        Spill();
    }
    void Key(std::string_view k) {
        String(k);
        Raw(":");
    }

    // Writes what is left to the sink and flushes it; false when the sink refused any part of
    // the text (a full disk, a closed pipe), now or earlier.
    bool Finish() {
        if (!sink_) return true;
        Write();
        if (std::fflush(sink_) != 0) ok_ = false;
        return ok_;
    }

private:
    static constexpr size_t kPiece = 1 << 16;

    void Spill() {
        if (sink_ && text.size() >= kPiece) Write();
    }
    void Write() {
        if (ok_ && !text.empty() && std::fwrite(text.data(), 1, text.size(), sink_) != text.size()) ok_ = false;
        text.clear();
    }

    std::FILE* sink_ = nullptr;
    bool ok_ = true;
};
