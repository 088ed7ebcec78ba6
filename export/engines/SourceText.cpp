#include "export/engines/SourceText.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "export/Common.h"
#include "scene/Text.h"

namespace {

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
// Half-width katakana: single-byte characters of the code page.
bool IsSingleKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// One byte the literal cannot carry as it is. Java has no \x escape, and its \u escapes are
// replaced before the literal is even read, so it takes octal ones.
void EscapeByte(std::string& out, unsigned char c, SourceLanguage language) {
    char buf[8];
    if (language == SourceLanguage::kJava)
        std::snprintf(buf, sizeof buf, "\\%03o", c);
    else
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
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
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c) && i + 1 < name.size() && IsTrailByte(static_cast<unsigned char>(name[i + 1]))) {
            out += name[i];
            out += name[++i];
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && !IsSingleKana(c))) {
            EscapeByte(out, c, language);
        } else {
            out += name[i];
        }
    }
    return out;
}

bool IsSourceIdentifier(std::string_view name, SourceLanguage language) {
    if (name.empty()) return false;
    if (name[0] >= '0' && name[0] <= '9') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok) return false;
    }
    switch (language) {
        case SourceLanguage::kJava: return name != "_" && !Reserved(kJavaWords, name);
        case SourceLanguage::kActionScript: return !Reserved(kActionScriptWords, name);
        case SourceLanguage::kJavaScript: return !Reserved(kJavaScriptWords, name);
    }
    return false;
}

bool RefuseIdentifier(std::string_view name, SourceLanguage language, std::string_view what) {
    SetExportError(std::string(what) + " \"" + std::string(name) + "\" is not a valid " + LanguageName(language) +
                   " class name (it needs ASCII letters, digits, '_' or '$', no leading digit, and must not be a "
                   "reserved word)");
    return false;
}
