// Names written into generated program source. The engine writers put texture file names into
// string literals and take class names from file titles; a name is data from a model file, so
// it must never end a literal early or turn into code, and a class name the compiler would
// refuse is better refused here, with a reason, than written into a file that cannot build.
#pragma once

#include <string>
#include <string_view>

enum class SourceLanguage { kJava, kActionScript, kJavaScript };

// The body of a double-quoted string literal holding `name` (CP932 bytes, written as they are):
// backslash, double quote and control characters are escaped as the language writes them;
// a double-byte character is copied whole even when its second byte is a backslash, and a
// stray byte that starts no complete character is escaped so that it cannot swallow the
// closing quote. A name without any of these comes back unchanged.
std::string SourceStringBody(std::string_view name, SourceLanguage language);

// Whether `name` can be a class or variable name in `language`: ASCII letters, digits, '_'
// and '$', not starting with a digit, not a reserved word of the language. Names outside
// ASCII are refused too: the file's encoding and the compiler's would have to agree on them.
bool IsSourceIdentifier(std::string_view name, SourceLanguage language);

// Sets the export error for a class name that IsSourceIdentifier refused and returns false.
bool RefuseIdentifier(std::string_view name, SourceLanguage language, std::string_view what);
