#include "export/engines/SourceText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "export/Common.h"
#include "scene/Text.h"

namespace {

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::u32string CodePoints(std::string_view utf8) {
    std::u32string out;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t n = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        out.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    uint8_t buf[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buf, n, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
    if (!error) out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// \uXXXX, as a surrogate pair past the basic plane.
void AppendUnicodeEscape(std::string& out, char32_t c) {
    char buf[16];
    if (c > 0xFFFF) {
        c -= 0x10000;
        std::snprintf(buf, sizeof buf, "\\u%04X\\u%04X", 0xD800u + static_cast<unsigned>(c >> 10),
                      0xDC00u + static_cast<unsigned>(c & 0x3FF));
    } else {
        std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
    }
    out += buf;
}

// A control character. Java replaces its \u escapes before the literal is even read (a \u000A
// would end the line), and has no \x escape, so it takes octal ones.
void EscapeControl(std::string& out, unsigned char c, SourceLanguage language) {
    char buf[8];
    if (language == SourceLanguage::kJava)
        std::snprintf(buf, sizeof buf, "\\%03o", c);
    else
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
}

bool IsStart(char32_t c, SourceLanguage language) {
    if (c == '$' || c == '_') return true;
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    switch (language) {
        case SourceLanguage::kJava: return u_isJavaIDStart(static_cast<UChar32>(c));
        case SourceLanguage::kJavaScript: return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
        case SourceLanguage::kActionScript: return u_isIDStart(static_cast<UChar32>(c));  // letters and Nl
    }
    return false;
}

bool IsPart(char32_t c, SourceLanguage language) {
    if (IsStart(c, language) || (c >= '0' && c <= '9')) return true;
    if (c < 0x80) return false;
    const UChar32 u = static_cast<UChar32>(c);
    // Characters a compiler would silently drop make names that look alike but differ.
    if (u_isIDIgnorable(u)) return false;
    switch (language) {
        case SourceLanguage::kJava: return u_isJavaIDPart(u);
        case SourceLanguage::kJavaScript:
            return u_hasBinaryProperty(u, UCHAR_ID_CONTINUE) || c == 0x200C || c == 0x200D;
        case SourceLanguage::kActionScript: return u_isIDPart(u);
    }
    return false;
}

const std::array<std::string_view, 53> kJavaWords = {
    "abstract", "assert",     "boolean",   "break",     "byte",    "case",    "catch",     "char",
    "class",    "const",      "continue",  "default",   "do",      "double",  "else",      "enum",
    "extends",  "final",      "finally",   "float",     "for",     "goto",    "if",        "implements",
    "import",   "instanceof", "int",       "interface", "long",    "native",  "new",       "package",
    "private",  "protected",  "public",    "return",    "short",   "static",  "strictfp",  "super",
    "switch",   "synchronized", "this",    "throw",     "throws",  "transient", "try",     "void",
    "volatile", "while",      "true",      "false",     "null"};

const std::array<std::string_view, 48> kJavaScriptWords = {
    "await",   "break",   "case",     "catch",      "class",      "const",     "continue", "debugger",
    "default", "delete",  "do",       "else",       "enum",       "export",    "extends",  "false",
    "finally", "for",     "function", "if",         "import",     "in",        "instanceof", "new",
    "null",    "return",  "super",    "switch",     "this",       "throw",     "true",     "try",
    "typeof",  "var",     "void",     "while",      "with",       "yield",     "let",      "static",
    "implements", "interface", "package", "private", "protected", "public",   "arguments", "eval"};

const std::array<std::string_view, 45> kActionScriptWords = {
    "as",       "break",  "case",       "catch",     "class",     "const",    "continue", "default",
    "delete",   "do",     "else",       "extends",   "false",     "finally",  "for",      "function",
    "if",       "implements", "import", "in",        "instanceof", "interface", "internal", "is",
    "native",   "new",    "null",       "package",   "private",   "protected", "public",  "return",
    "super",    "switch", "this",       "throw",     "to",        "true",     "try",      "typeof",
    "use",      "var",    "void",       "while",     "with"};

template <size_t N>
bool Reserved(const std::array<std::string_view, N>& words, std::string_view name) {
    return std::find(words.begin(), words.end(), name) != words.end();
}

const char* LanguageName(SourceLanguage language) {
    switch (language) {
        case SourceLanguage::kJava: return "Java";
        case SourceLanguage::kActionScript: return "ActionScript";
        case SourceLanguage::kJavaScript: return "JavaScript";
    }
    return "";
}

}  // namespace

std::string SourceStringBody(std::string_view name, SourceLanguage language) {
    std::string out;
    out.reserve(name.size());
    for (const char32_t c : CodePoints(ToUtf8(name))) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            EscapeControl(out, static_cast<unsigned char>(c), language);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            AppendUnicodeEscape(out, c);
        }
    }
    return out;
}

namespace {

bool IsReserved(std::string_view name, SourceLanguage language) {
    switch (language) {
        case SourceLanguage::kJava: return name == "_" || Reserved(kJavaWords, name);
        case SourceLanguage::kActionScript: return Reserved(kActionScriptWords, name);
        case SourceLanguage::kJavaScript: return Reserved(kJavaScriptWords, name);
    }
    return false;
}

}  // namespace

bool IsSourceIdentifier(std::string_view utf8, SourceLanguage language) {
    if (utf8.empty()) return false;
    const std::u32string text = CodePoints(utf8);
    for (size_t i = 0; i < text.size(); ++i) {
        // A malformed byte read as U+FFFD is not a letter, so it never passes.
        if (!(i == 0 ? IsStart(text[i], language) : IsPart(text[i], language))) return false;
    }
    return !IsReserved(utf8, language);
}

std::string SourceIdentifier(std::string_view utf8, SourceLanguage language) {
    if (language == SourceLanguage::kActionScript) return std::string(utf8);
    std::string out;
    for (const char32_t c : CodePoints(utf8)) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            AppendUnicodeEscape(out, c);
    }
    return out;
}

std::string SourceIdentifierStandIn(std::string_view utf8, SourceLanguage language) {
    if (IsSourceIdentifier(utf8, language)) return std::string(utf8);
    std::string out;
    const std::u32string text = CodePoints(utf8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (i == 0 && !IsStart(c, language) && IsPart(c, language)) out += '_';
        if (IsPart(c, language))
            AppendUtf8(out, c);
        else
            out += '_';
    }
    if (out.empty()) out = "_";
    if (IsReserved(out, language)) out += '_';
    return out;
}

std::vector<std::string> TextureClassNames(const std::vector<std::string>& textures, SourceLanguage language,
                                           std::vector<std::string>& renamed) {
    // One class per distinct title: materials sharing an image share its class.
    std::vector<std::string> titles;
    std::vector<size_t> slot(textures.size());
    for (size_t i = 0; i < textures.size(); ++i) {
        const std::string t = StoredTitle(textures[i]) + "Tex";
        const auto at = std::find(titles.begin(), titles.end(), t);
        slot[i] = static_cast<size_t>(at - titles.begin());
        if (at == titles.end()) titles.push_back(t);
    }
    const std::vector<std::string> written = StandInNames(
        titles, [&](std::string_view cp932) { return Utf8ToCp932(SourceIdentifierStandIn(ToUtf8(cp932), language)); },
        "texture class", renamed);
    std::vector<std::string> out(textures.size());
    for (size_t i = 0; i < textures.size(); ++i) out[i] = ToUtf8(written[slot[i]]);
    return out;
}

bool RefuseIdentifier(std::string_view name, SourceLanguage language, std::string_view what) {
    SetExportError(std::string(what) + " \"" + std::string(name) + "\" is not a valid " + LanguageName(language) +
                   " class name (it needs letters, digits, '_' or '$', no leading digit, and must not be a "
                   "reserved word)");
    return false;
}
