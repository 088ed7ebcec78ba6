// A small JSON text builder for the command line's reports. Floats are written in the shortest
// form that reads back as the same 32-bit value.
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

class JsonOut {
public:
    std::string text;

    void Raw(std::string_view s) { text += s; }
    void Int(long long v) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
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
    }
    void Key(std::string_view k) {
        String(k);
        text += ':';
    }
};
