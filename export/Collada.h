// What the COLLADA writer offers beyond ExportCollada (declared with the other writers in
// export/Writers.h): the clock its asset block reads, replaceable so that tests get fixed
// output, and the XML name rules it applies to ids made from scene names.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Fills `out` with the local time to record as the document's creation and modification time;
// false when there is none to give (the dates are then left empty).
using ColladaClock = bool (*)(std::tm& out);
// Replaces the clock; nullptr puts the C library's local time back.
void SetColladaClock(ColladaClock clock);

// True when `utf8` is a non-empty XML NCName (the name classes of XML 1.0, fourth edition,
// which the schema validators apply, without ':'), decided on code points.
bool IsXmlNcName(std::string_view utf8);
// `utf8` itself when it is an NCName; otherwise its compatibility form (NFKC: full-width Latin
// letters and digits as ASCII, half-width katakana as full-width) with every character that may
// not stand at its place as '_' (as is every byte that is not UTF-8), and a leading '_' before a
// character allowed only later (a digit, '-', '.'). "" gives "_".
std::string XmlNcNameStandIn(std::string_view utf8);
