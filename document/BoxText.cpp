// The number boxes of the dialogs and panes: how a box's text becomes a number.
#include "document/BoxText.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool ParseDialogInteger(const std::string& text, int& value) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    const char first = i < text.size() ? text[i] : '\0';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    long long n = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        n = n * 10 + (text[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) return false;
        ++i;
    }
    if (i == digits) return false;
    if (text[start] == '-') n = -n;
    if (n < INT_MIN || n > INT_MAX) return false;
    // The box's own conversion takes a zero only when it is written starting with "0".
    if (n == 0 && first != '0') return false;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i != text.size()) return false;
    value = static_cast<int>(n);
    return true;
}

int FrameBoxValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long n = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        n = std::min<long long>(n * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
        ++i;
    }
    if (negative) n = -n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

double LeadingNumber(const std::string& text) {
    // The number as the "C" locale reads it: the desktop program runs under the user's locale,
    // and a box takes "." as the decimal point whatever that locale says.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

float ValueBoxNumber(const std::string& text) { return static_cast<float>(LeadingNumber(text)); }

bool ParseDialogFloat(const std::string& text, float& value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    size_t end = text.size();
    while (end > i && blank(text[end - 1])) --end;
    if (i == end) return false;
    const char first = text[i];
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == end || text[i] == '+' || text[i] == '-') return false;
    // Only plain decimal forms: digits, a point, an exponent (from_chars would also take
    // "inf", "nan" and hexadecimal digits, which the box does not).
    for (size_t k = i; k < end; ++k) {
        const char c = text[k];
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return false;
    }
    double d = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + end, d, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != text.data() + end) return false;
    // As with the integer boxes, the box's own conversion takes a zero only when the text
    // starts with "0".
    if (d == 0.0 && first != '0') return false;
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    value = static_cast<float>(negative ? -d : d);
    return true;
}
