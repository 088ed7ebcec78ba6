// Names written into generated program source. The engine writers put texture file names into
// string literals and take class names from file titles; a name is data from a model file, so
// it must never end a literal early or turn into code, and a class name the compiler would
// refuse is better refused here, with a reason, than written into a file that cannot build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class SourceLanguage { kJava, kActionScript, kJavaScript };

// The body of a double-quoted string literal holding `name` (CP932 bytes): printable ASCII as
// it is, with backslash and double quote escaped; control characters as the language escapes
// them; everything else converted from CP932 and written as \uXXXX. The literal is ASCII, so
// it means the same text whatever encoding its reader assumes, and no byte of a name can end
// it. Bytes CP932 cannot decode come out as U+FFFD.
std::string SourceStringBody(std::string_view name, SourceLanguage language);

// Whether `utf8` can be a class or variable name in `language`: the language's identifier
// start and part characters (Unicode letters included), not a reserved word.
bool IsSourceIdentifier(std::string_view utf8, SourceLanguage language);

// An identifier IsSourceIdentifier accepts, as written into the source: Java and JavaScript
// take non-ASCII characters as \uXXXX escapes (so the file stays ASCII); ActionScript as
// UTF-8, the encoding its compilers read.
std::string SourceIdentifier(std::string_view utf8, SourceLanguage language);

// `utf8` with every character an identifier cannot hold replaced by '_' ('_' put in front of a
// leading digit, '_' appended to a reserved word); the name itself when it is an identifier.
std::string SourceIdentifierStandIn(std::string_view utf8, SourceLanguage language);

// The class names a Flash CS4 library gives textures: each file's title with "Tex", as UTF-8,
// one per entry of `textures` (CP932 paths). A title that makes no identifier gets a stand-in,
// unique among them, and is listed in `renamed` (see StandInNames).
std::vector<std::string> TextureClassNames(const std::vector<std::string>& textures, SourceLanguage language,
                                           std::vector<std::string>& renamed);

// Sets the export error for a class name that IsSourceIdentifier refused and returns false.
bool RefuseIdentifier(std::string_view name, SourceLanguage language, std::string_view what);
