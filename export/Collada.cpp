// COLLADA 1.4.1 (.dae): images, materials and effects from the material list, one triangulated
// geometry per model, and the animation as sampled channels on a node hierarchy (key type 0),
// world matrices per frame inside flat nodes (key type 1, an extension some engines read), or
// flat nodes without animation (key type 2).
//
// Key types 0 and 2 give documents that pass the COLLADA 1.4.1 schema, which strict readers
// insist on. Scene names become ids, names, sids and symbols, all of which the schema wants as
// NCNames; many model names are not ('▼', '(', ':' and full-width Latin letters are common),
// so such a name gets a stand-in derived from it, while a valid name is used as it is, and
// every id made from a name is kept unique. Libraries that would be empty are left out, as is
// a visual scene without nodes. Key type 1 carries the per-node matrix extension that engines
// read and cannot pass the schema anyway, so it stays in the form those engines know: names as
// they are, the date with slashes, every library written. Text and attribute values are
// escaped in all three.
#include "export/Collada.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "export/Common.h"
#include "export/Writers.h"
#include "scene/Scene.h"
#include "scene/Text.h"

// ---------------------------------------------------------------------------------------------
// Clock

namespace {

bool LibraryLocalTime(std::tm& out) {
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, &out) != nullptr;
}

ColladaClock gClock = &LibraryLocalTime;

// The schema's xs:dateTime form, or the engines' slashed form; "" when there is no time.
std::string DocumentTime(bool schemaForm) {
    std::tm t{};
    if (!gClock(t)) return {};
    char buf[64];
    const size_t n = std::strftime(buf, sizeof buf, schemaForm ? "%Y-%m-%dT%H:%M:%S" : "%Y/%m/%d %H:%M:%S", &t);
    return std::string(buf, n);
}

}  // namespace

void SetColladaClock(ColladaClock clock) { gClock = clock ? clock : &LibraryLocalTime; }

// ---------------------------------------------------------------------------------------------
// XML names

namespace {

struct CharRange {
    char32_t lo, hi;
};

// XML 1.0 (fourth edition) Appendix B: Letter and '_' may start a name; Letter, Digit, '.', '-',
// '_', CombiningChar and Extender may continue it, decided on code points. The fifth edition
// allows far more (full-width Latin letters and punctuation among them), but libxml2, and with
// it the schema validators, still checks NCName and ID values against these classes: a name
// kept beyond them makes the document fail the schema. Kana and kanji are letters here.
constexpr CharRange kNameStart[] = {
    {0x41, 0x5A}, {0x5F, 0x5F}, {0x61, 0x7A}, {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x131},
    {0x134, 0x13E}, {0x141, 0x148}, {0x14A, 0x17E}, {0x180, 0x1C3}, {0x1CD, 0x1F0}, {0x1F4, 0x1F5},
    {0x1FA, 0x217}, {0x250, 0x2A8}, {0x2BB, 0x2C1}, {0x386, 0x386}, {0x388, 0x38A}, {0x38C, 0x38C},
    {0x38E, 0x3A1}, {0x3A3, 0x3CE}, {0x3D0, 0x3D6}, {0x3DA, 0x3DA}, {0x3DC, 0x3DC}, {0x3DE, 0x3DE},
    {0x3E0, 0x3E0}, {0x3E2, 0x3F3}, {0x401, 0x40C}, {0x40E, 0x44F}, {0x451, 0x45C}, {0x45E, 0x481},
    {0x490, 0x4C4}, {0x4C7, 0x4C8}, {0x4CB, 0x4CC}, {0x4D0, 0x4EB}, {0x4EE, 0x4F5}, {0x4F8, 0x4F9},
    {0x531, 0x556}, {0x559, 0x559}, {0x561, 0x586}, {0x5D0, 0x5EA}, {0x5F0, 0x5F2}, {0x621, 0x63A},
    {0x641, 0x64A}, {0x671, 0x6B7}, {0x6BA, 0x6BE}, {0x6C0, 0x6CE}, {0x6D0, 0x6D3}, {0x6D5, 0x6D5},
    {0x6E5, 0x6E6}, {0x905, 0x939}, {0x93D, 0x93D}, {0x958, 0x961}, {0x985, 0x98C}, {0x98F, 0x990},
    {0x993, 0x9A8}, {0x9AA, 0x9B0}, {0x9B2, 0x9B2}, {0x9B6, 0x9B9}, {0x9DC, 0x9DD}, {0x9DF, 0x9E1},
    {0x9F0, 0x9F1}, {0xA05, 0xA0A}, {0xA0F, 0xA10}, {0xA13, 0xA28}, {0xA2A, 0xA30}, {0xA32, 0xA33},
    {0xA35, 0xA36}, {0xA38, 0xA39}, {0xA59, 0xA5C}, {0xA5E, 0xA5E}, {0xA72, 0xA74}, {0xA85, 0xA8B},
    {0xA8D, 0xA8D}, {0xA8F, 0xA91}, {0xA93, 0xAA8}, {0xAAA, 0xAB0}, {0xAB2, 0xAB3}, {0xAB5, 0xAB9},
    {0xABD, 0xABD}, {0xAE0, 0xAE0}, {0xB05, 0xB0C}, {0xB0F, 0xB10}, {0xB13, 0xB28}, {0xB2A, 0xB30},
    {0xB32, 0xB33}, {0xB36, 0xB39}, {0xB3D, 0xB3D}, {0xB5C, 0xB5D}, {0xB5F, 0xB61}, {0xB85, 0xB8A},
    {0xB8E, 0xB90}, {0xB92, 0xB95}, {0xB99, 0xB9A}, {0xB9C, 0xB9C}, {0xB9E, 0xB9F}, {0xBA3, 0xBA4},
    {0xBA8, 0xBAA}, {0xBAE, 0xBB5}, {0xBB7, 0xBB9}, {0xC05, 0xC0C}, {0xC0E, 0xC10}, {0xC12, 0xC28},
    {0xC2A, 0xC33}, {0xC35, 0xC39}, {0xC60, 0xC61}, {0xC85, 0xC8C}, {0xC8E, 0xC90}, {0xC92, 0xCA8},
    {0xCAA, 0xCB3}, {0xCB5, 0xCB9}, {0xCDE, 0xCDE}, {0xCE0, 0xCE1}, {0xD05, 0xD0C}, {0xD0E, 0xD10},
    {0xD12, 0xD28}, {0xD2A, 0xD39}, {0xD60, 0xD61}, {0xE01, 0xE2E}, {0xE30, 0xE30}, {0xE32, 0xE33},
    {0xE40, 0xE45}, {0xE81, 0xE82}, {0xE84, 0xE84}, {0xE87, 0xE88}, {0xE8A, 0xE8A}, {0xE8D, 0xE8D},
    {0xE94, 0xE97}, {0xE99, 0xE9F}, {0xEA1, 0xEA3}, {0xEA5, 0xEA5}, {0xEA7, 0xEA7}, {0xEAA, 0xEAB},
    {0xEAD, 0xEAE}, {0xEB0, 0xEB0}, {0xEB2, 0xEB3}, {0xEBD, 0xEBD}, {0xEC0, 0xEC4}, {0xF40, 0xF47},
    {0xF49, 0xF69}, {0x10A0, 0x10C5}, {0x10D0, 0x10F6}, {0x1100, 0x1100}, {0x1102, 0x1103},
    {0x1105, 0x1107}, {0x1109, 0x1109}, {0x110B, 0x110C}, {0x110E, 0x1112}, {0x113C, 0x113C},
    {0x113E, 0x113E}, {0x1140, 0x1140}, {0x114C, 0x114C}, {0x114E, 0x114E}, {0x1150, 0x1150},
    {0x1154, 0x1155}, {0x1159, 0x1159}, {0x115F, 0x1161}, {0x1163, 0x1163}, {0x1165, 0x1165},
    {0x1167, 0x1167}, {0x1169, 0x1169}, {0x116D, 0x116E}, {0x1172, 0x1173}, {0x1175, 0x1175},
    {0x119E, 0x119E}, {0x11A8, 0x11A8}, {0x11AB, 0x11AB}, {0x11AE, 0x11AF}, {0x11B7, 0x11B8},
    {0x11BA, 0x11BA}, {0x11BC, 0x11C2}, {0x11EB, 0x11EB}, {0x11F0, 0x11F0}, {0x11F9, 0x11F9},
    {0x1E00, 0x1E9B}, {0x1EA0, 0x1EF9}, {0x1F00, 0x1F15}, {0x1F18, 0x1F1D}, {0x1F20, 0x1F45},
    {0x1F48, 0x1F4D}, {0x1F50, 0x1F57}, {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D},
    {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4},
    {0x1FC6, 0x1FCC}, {0x1FD0, 0x1FD3}, {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4},
    {0x1FF6, 0x1FFC}, {0x2126, 0x2126}, {0x212A, 0x212B}, {0x212E, 0x212E}, {0x2180, 0x2182},
    {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3041, 0x3094}, {0x30A1, 0x30FA}, {0x3105, 0x312C},
    {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
};
constexpr CharRange kNameChar[] = {
    {0x2D, 0x2E}, {0x30, 0x39}, {0x41, 0x5A}, {0x5F, 0x5F}, {0x61, 0x7A}, {0xB7, 0xB7},
    {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x131}, {0x134, 0x13E}, {0x141, 0x148}, {0x14A, 0x17E},
    {0x180, 0x1C3}, {0x1CD, 0x1F0}, {0x1F4, 0x1F5}, {0x1FA, 0x217}, {0x250, 0x2A8}, {0x2BB, 0x2C1},
    {0x2D0, 0x2D1}, {0x300, 0x345}, {0x360, 0x361}, {0x386, 0x38A}, {0x38C, 0x38C}, {0x38E, 0x3A1},
    {0x3A3, 0x3CE}, {0x3D0, 0x3D6}, {0x3DA, 0x3DA}, {0x3DC, 0x3DC}, {0x3DE, 0x3DE}, {0x3E0, 0x3E0},
    {0x3E2, 0x3F3}, {0x401, 0x40C}, {0x40E, 0x44F}, {0x451, 0x45C}, {0x45E, 0x481}, {0x483, 0x486},
    {0x490, 0x4C4}, {0x4C7, 0x4C8}, {0x4CB, 0x4CC}, {0x4D0, 0x4EB}, {0x4EE, 0x4F5}, {0x4F8, 0x4F9},
    {0x531, 0x556}, {0x559, 0x559}, {0x561, 0x586}, {0x591, 0x5A1}, {0x5A3, 0x5B9}, {0x5BB, 0x5BD},
    {0x5BF, 0x5BF}, {0x5C1, 0x5C2}, {0x5C4, 0x5C4}, {0x5D0, 0x5EA}, {0x5F0, 0x5F2}, {0x621, 0x63A},
    {0x640, 0x652}, {0x660, 0x669}, {0x670, 0x6B7}, {0x6BA, 0x6BE}, {0x6C0, 0x6CE}, {0x6D0, 0x6D3},
    {0x6D5, 0x6E8}, {0x6EA, 0x6ED}, {0x6F0, 0x6F9}, {0x901, 0x903}, {0x905, 0x939}, {0x93C, 0x94D},
    {0x951, 0x954}, {0x958, 0x963}, {0x966, 0x96F}, {0x981, 0x983}, {0x985, 0x98C}, {0x98F, 0x990},
    {0x993, 0x9A8}, {0x9AA, 0x9B0}, {0x9B2, 0x9B2}, {0x9B6, 0x9B9}, {0x9BC, 0x9BC}, {0x9BE, 0x9C4},
    {0x9C7, 0x9C8}, {0x9CB, 0x9CD}, {0x9D7, 0x9D7}, {0x9DC, 0x9DD}, {0x9DF, 0x9E3}, {0x9E6, 0x9F1},
    {0xA02, 0xA02}, {0xA05, 0xA0A}, {0xA0F, 0xA10}, {0xA13, 0xA28}, {0xA2A, 0xA30}, {0xA32, 0xA33},
    {0xA35, 0xA36}, {0xA38, 0xA39}, {0xA3C, 0xA3C}, {0xA3E, 0xA42}, {0xA47, 0xA48}, {0xA4B, 0xA4D},
    {0xA59, 0xA5C}, {0xA5E, 0xA5E}, {0xA66, 0xA74}, {0xA81, 0xA83}, {0xA85, 0xA8B}, {0xA8D, 0xA8D},
    {0xA8F, 0xA91}, {0xA93, 0xAA8}, {0xAAA, 0xAB0}, {0xAB2, 0xAB3}, {0xAB5, 0xAB9}, {0xABC, 0xAC5},
    {0xAC7, 0xAC9}, {0xACB, 0xACD}, {0xAE0, 0xAE0}, {0xAE6, 0xAEF}, {0xB01, 0xB03}, {0xB05, 0xB0C},
    {0xB0F, 0xB10}, {0xB13, 0xB28}, {0xB2A, 0xB30}, {0xB32, 0xB33}, {0xB36, 0xB39}, {0xB3C, 0xB43},
    {0xB47, 0xB48}, {0xB4B, 0xB4D}, {0xB56, 0xB57}, {0xB5C, 0xB5D}, {0xB5F, 0xB61}, {0xB66, 0xB6F},
    {0xB82, 0xB83}, {0xB85, 0xB8A}, {0xB8E, 0xB90}, {0xB92, 0xB95}, {0xB99, 0xB9A}, {0xB9C, 0xB9C},
    {0xB9E, 0xB9F}, {0xBA3, 0xBA4}, {0xBA8, 0xBAA}, {0xBAE, 0xBB5}, {0xBB7, 0xBB9}, {0xBBE, 0xBC2},
    {0xBC6, 0xBC8}, {0xBCA, 0xBCD}, {0xBD7, 0xBD7}, {0xBE7, 0xBEF}, {0xC01, 0xC03}, {0xC05, 0xC0C},
    {0xC0E, 0xC10}, {0xC12, 0xC28}, {0xC2A, 0xC33}, {0xC35, 0xC39}, {0xC3E, 0xC44}, {0xC46, 0xC48},
    {0xC4A, 0xC4D}, {0xC55, 0xC56}, {0xC60, 0xC61}, {0xC66, 0xC6F}, {0xC82, 0xC83}, {0xC85, 0xC8C},
    {0xC8E, 0xC90}, {0xC92, 0xCA8}, {0xCAA, 0xCB3}, {0xCB5, 0xCB9}, {0xCBE, 0xCC4}, {0xCC6, 0xCC8},
    {0xCCA, 0xCCD}, {0xCD5, 0xCD6}, {0xCDE, 0xCDE}, {0xCE0, 0xCE1}, {0xCE6, 0xCEF}, {0xD02, 0xD03},
    {0xD05, 0xD0C}, {0xD0E, 0xD10}, {0xD12, 0xD28}, {0xD2A, 0xD39}, {0xD3E, 0xD43}, {0xD46, 0xD48},
    {0xD4A, 0xD4D}, {0xD57, 0xD57}, {0xD60, 0xD61}, {0xD66, 0xD6F}, {0xE01, 0xE2E}, {0xE30, 0xE3A},
    {0xE40, 0xE4E}, {0xE50, 0xE59}, {0xE81, 0xE82}, {0xE84, 0xE84}, {0xE87, 0xE88}, {0xE8A, 0xE8A},
    {0xE8D, 0xE8D}, {0xE94, 0xE97}, {0xE99, 0xE9F}, {0xEA1, 0xEA3}, {0xEA5, 0xEA5}, {0xEA7, 0xEA7},
    {0xEAA, 0xEAB}, {0xEAD, 0xEAE}, {0xEB0, 0xEB9}, {0xEBB, 0xEBD}, {0xEC0, 0xEC4}, {0xEC6, 0xEC6},
    {0xEC8, 0xECD}, {0xED0, 0xED9}, {0xF18, 0xF19}, {0xF20, 0xF29}, {0xF35, 0xF35}, {0xF37, 0xF37},
    {0xF39, 0xF39}, {0xF3E, 0xF47}, {0xF49, 0xF69}, {0xF71, 0xF84}, {0xF86, 0xF8B}, {0xF90, 0xF95},
    {0xF97, 0xF97}, {0xF99, 0xFAD}, {0xFB1, 0xFB7}, {0xFB9, 0xFB9}, {0x10A0, 0x10C5},
    {0x10D0, 0x10F6}, {0x1100, 0x1100}, {0x1102, 0x1103}, {0x1105, 0x1107}, {0x1109, 0x1109},
    {0x110B, 0x110C}, {0x110E, 0x1112}, {0x113C, 0x113C}, {0x113E, 0x113E}, {0x1140, 0x1140},
    {0x114C, 0x114C}, {0x114E, 0x114E}, {0x1150, 0x1150}, {0x1154, 0x1155}, {0x1159, 0x1159},
    {0x115F, 0x1161}, {0x1163, 0x1163}, {0x1165, 0x1165}, {0x1167, 0x1167}, {0x1169, 0x1169},
    {0x116D, 0x116E}, {0x1172, 0x1173}, {0x1175, 0x1175}, {0x119E, 0x119E}, {0x11A8, 0x11A8},
    {0x11AB, 0x11AB}, {0x11AE, 0x11AF}, {0x11B7, 0x11B8}, {0x11BA, 0x11BA}, {0x11BC, 0x11C2},
    {0x11EB, 0x11EB}, {0x11F0, 0x11F0}, {0x11F9, 0x11F9}, {0x1E00, 0x1E9B}, {0x1EA0, 0x1EF9},
    {0x1F00, 0x1F15}, {0x1F18, 0x1F1D}, {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57},
    {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D}, {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4},
    {0x1FB6, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FCC}, {0x1FD0, 0x1FD3},
    {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC}, {0x20D0, 0x20DC},
    {0x20E1, 0x20E1}, {0x2126, 0x2126}, {0x212A, 0x212B}, {0x212E, 0x212E}, {0x2180, 0x2182},
    {0x3005, 0x3005}, {0x3007, 0x3007}, {0x3021, 0x302F}, {0x3031, 0x3035}, {0x3041, 0x3094},
    {0x3099, 0x309A}, {0x309D, 0x309E}, {0x30A1, 0x30FA}, {0x30FC, 0x30FE}, {0x3105, 0x312C},
    {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
};

template <size_t N>
bool InRanges(const CharRange (&table)[N], char32_t c) {
    const CharRange* it = std::upper_bound(std::begin(table), std::end(table), c,
                                           [](char32_t v, const CharRange& r) { return v < r.lo; });
    return it != std::begin(table) && c <= (it - 1)->hi;
}

// Decodes the UTF-8 character at s[i]; its length, or 0 when the bytes there are not UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& c) {
    const unsigned char b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

bool IsXmlNcName(std::string_view utf8) {
    if (utf8.empty()) return false;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        const size_t n = DecodeUtf8(utf8, i, c);
        if (n == 0) return false;
        if (!(i == 0 ? InRanges(kNameStart, c) : InRanges(kNameChar, c))) return false;
        i += n;
    }
    return true;
}

namespace {

// The file title comes from a path, whose bytes need not be UTF-8 (a file named on another
// system); a document holding such bytes is not well-formed, so each becomes U+FFFD. The
// same goes for names, before they are normalised.
std::string WellFormedUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        const size_t n = DecodeUtf8(s, i, c);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// The compatibility form (NFKC) of text: full-width Latin letters and digits become ASCII ones,
// half-width katakana full-width ones, which the name classes hold. Bytes that are not UTF-8
// come out as U+FFFD; the text with only that done when it cannot be normalised.
std::string CompatibilityForm(std::string_view text) {
    const std::string utf8 = WellFormedUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return utf8;
    const icu::UnicodeString normal =
        nfkc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))), status);
    if (U_FAILURE(status)) return utf8;
    std::string out;
    normal.toUTF8String(out);
    return out;
}

}  // namespace

std::string XmlNcNameStandIn(std::string_view original) {
    if (IsXmlNcName(original)) return std::string(original);
    // Characters outside the name classes that have a compatibility form inside them (ＡＢ,
    // ｱｲ) take that form rather than becoming '_'.
    const std::string compatible = CompatibilityForm(original);
    const std::string_view utf8 = compatible;
    std::string out;
    out.reserve(utf8.size() + 1);
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        const size_t n = DecodeUtf8(utf8, i, c);
        if (n == 0) {
            out += '_';
            ++i;
            continue;
        }
        if (out.empty() && !InRanges(kNameStart, c) && InRanges(kNameChar, c)) out += '_';
        if (InRanges(kNameChar, c))
            out.append(utf8.substr(i, n));
        else
            out += '_';
        i += n;
    }
    if (out.empty()) out = "_";
    return out;
}

namespace {


// Attribute values and text content: the characters that would end the value or start markup
// ('>' only where it would close "]]>"). Control characters XML cannot hold at all (ESC, NUL,
// ...) become '_'; tab and line breaks are written as references, which a reader keeps as they
// are (written raw, an attribute would read them as blanks, and a line feed would be widened).
std::string Escaped(std::string_view s) {
    auto plain = [](char c) {
        return c != '&' && c != '<' && c != '"' && c != '>' && !(static_cast<unsigned char>(c) < 0x20);
    };
    if (std::all_of(s.begin(), s.end(), plain)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 16);
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '>' && i >= 2 && s[i - 1] == ']' && s[i - 2] == ']') {
            out += "&gt;";
        } else if (c == '\t') {
            out += "&#9;";
        } else if (c == '\n') {
            out += "&#10;";
        } else if (c == '\r') {
            out += "&#13;";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

// A file name as a relative URI reference (the schema types image sources as anyURI): ASCII
// that a URI cannot hold as it is ('%', '[', ']', '#', '?', blanks, controls, ...) as %XX of
// its byte, so "100%.png" reads back as that file. Non-ASCII characters stay as they are: the
// type takes IRIs.
std::string UriReference(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool keep = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("-._~!$&'()*+,;=:@/").find(ch) != std::string_view::npos;
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Ids

constexpr const char* kAnimationWord = "Animation";
constexpr const char* kChannelNames[5] = {"Translate", "RotX.ANGLE", "RotY.ANGLE", "RotZ.ANGLE", "Scale"};
constexpr const char* kChannelTargets[5] = {"Translation", "RotX.ANGLE", "RotY.ANGLE", "RotZ.ANGLE", "Scaling"};

// What each scene name is written as wherever it makes an id, a name, a sid or a symbol. In
// the schema's form: the name itself when it is an NCName, else its stand-in, with a "_2",
// "_3", ... suffix when an id made from it would repeat one made from another name. In the
// engines' form: the name itself, escaped.
struct Tokens {
    std::vector<std::string> models, materials, animations;
    std::string sceneName;
};

enum class Kind { kMaterial, kModel, kAnimation };

void IdsOf(Kind kind, const std::string& t, std::vector<std::string>& ids) {
    ids.clear();
    switch (kind) {
        case Kind::kMaterial:
            ids = {t, t + "-fx", "Texture_" + t};
            break;
        case Kind::kModel:
            ids = {t + "-lib",         t + "-lib-positions", t + "-lib-positions-array", t + "-lib-normals",
                   t + "-lib-normals-array", t + "-lib-map1", t + "-lib-map1-array",     t + "-lib-vertices",
                   t + "-node"};
            for (const char* ch : kChannelNames) {
                const std::string base = std::string(kAnimationWord) + "_" + t + "-node_" + ch;
                ids.push_back(base);
                for (const char* part : {"-input", "-input-array", "-output", "-output-array", "-sampler"})
                    ids.push_back(base + part);
            }
            break;
        case Kind::kAnimation:
            ids = {t + "-AnimationClip"};
            break;
    }
}

// The names as they are (escaped), for the engines' form of the document.
Tokens PlainTokens(const CQuorvane& scene, const std::string& title) {
    Tokens tok;
    tok.sceneName = Escaped(WellFormedUtf8(title));
    for (const CModel& m : scene.models) tok.models.push_back(Escaped(ToUtf8(m.name)));
    for (const CMaterial& m : scene.materials) tok.materials.push_back(Escaped(ToUtf8(m.name)));
    for (const std::string& k : scene.animationNames) tok.animations.push_back(Escaped(ToUtf8(k)));
    return tok;
}

Tokens SchemaTokens(const CQuorvane& scene, const std::string& title) {
    Tokens tok;
    tok.sceneName = XmlNcNameStandIn(title);
    struct Item {
        Kind kind;
        std::string* out;
        std::string utf8;
        bool valid;
    };
    std::vector<Item> items;
    tok.materials.resize(scene.materials.size());
    tok.models.resize(scene.models.size());
    tok.animations.resize(scene.animationNames.size());
    // Models before materials: node names are what readers show most.
    for (size_t i = 0; i < scene.models.size(); ++i)
        items.push_back({Kind::kModel, &tok.models[i], ToUtf8(scene.models[i].name), false});
    for (size_t i = 0; i < scene.materials.size(); ++i)
        items.push_back({Kind::kMaterial, &tok.materials[i], ToUtf8(scene.materials[i].name), false});
    for (size_t i = 0; i < scene.animationNames.size(); ++i)
        items.push_back({Kind::kAnimation, &tok.animations[i], ToUtf8(scene.animationNames[i]), false});
    for (Item& it : items) it.valid = IsXmlNcName(it.utf8);

    std::unordered_set<std::string> taken = {"VisualSceneNode", std::string(kAnimationWord) + "_" + kAnimationWord};
    std::vector<std::string> ids;
    // Valid names first, so that a stand-in never pushes a name that could be kept as it is.
    for (const bool validPass : {true, false}) {
        for (Item& it : items) {
            if (it.valid != validPass) continue;
            const std::string base = it.valid ? it.utf8 : XmlNcNameStandIn(it.utf8);
            std::string t = base;
            for (long long n = 2;; ++n) {
                IdsOf(it.kind, t, ids);
                if (std::none_of(ids.begin(), ids.end(), [&](const std::string& id) { return taken.count(id) != 0; }))
                    break;
                t = base + "_" + std::to_string(n);
            }
            taken.insert(ids.begin(), ids.end());
            *it.out = std::move(t);
        }
    }
    return tok;
}

// ---------------------------------------------------------------------------------------------
// Document parts

bool Textured(const CMaterial& m) { return !m.texture.empty(); }

void WriteAsset(TextWriter& w, bool strict) {
    const std::string now = DocumentTime(strict);
    w << "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
      << "\t<asset>\n"
      << "\t\t<contributor>\n"
      << "\t\t\t<author>Tessaro</author>\n"
      << "\t\t\t<authoring_tool>Tarvio Darudu</authoring_tool>\n"
      << "\t\t\t<comments>Collada Tarvio Darudu Export</comments>\n"
      << "\t\t</contributor>\n"
      << "\t\t<created>" << now << "</created>\n"
      << "\t\t<modified>" << now << "</modified>\n"
      << "\t\t<unit meter=\"0.01\" name=\"centimeter\"/>\n"
      << "\t\t<up_axis>Y_UP</up_axis>\n"
      << "\t</asset>\n";
}

void WriteColorLine(TextWriter& w, float f) {
    w << "\t\t\t\t\t\t\t<color>";
    w.Fixed(f) << " ";
    w.Fixed(f) << " ";
    w.Fixed(f) << " 1</color>\n";
}

void WriteEffect(TextWriter& w, const CMaterial& m, const std::string& t, int useUV, bool strict) {
    w << "\t\t<effect id=\"" << t << "-fx\">\n"
      << "\t\t\t<profile_COMMON>\n"
      << "\t\t\t<newparam sid=\"Surface_" << t << "\">\n"
      << "\t\t\t<surface type=\"2D\">\n"
      << "\t\t\t<init_from>Texture_" << t << "</init_from>\n"
      << "\t\t\t<format>A8R8G8B8</format>\n"
      << "\t\t\t</surface>\n"
      << "\t\t\t</newparam>\n"
      << "\t\t\t<newparam sid=\"Sampler_" << t << "\">\n"
      << "\t\t\t<sampler2D>\n"
      << "\t\t\t<source>Surface_" << t << "</source>\n"
      << "\t\t\t<minfilter>LINEAR_MIPMAP_LINEAR</minfilter>\n"
      // magfilter is the schema's name; the engines' form keeps the name they were given.
      << (strict ? "\t\t\t<magfilter>LINEAR</magfilter>\n" : "\t\t\t<maxfilter>LINEAR</maxfilter>\n")
      << "\t\t\t</sampler2D>\n"
      << "\t\t\t</newparam>\n"
      << "\t\t\t\t<technique sid=\"common\">\n"
      << "\t\t\t\t\t<phong>\n";
    w << "\t\t\t\t\t\t<emission>\n";
    WriteColorLine(w, m.emissive);
    w << "\t\t\t\t\t\t</emission>\n";
    w << "\t\t\t\t\t\t<ambient>\n";
    WriteColorLine(w, m.ambient);
    w << "\t\t\t\t\t\t</ambient>\n";
    w << "\t\t\t\t\t\t<diffuse>\n";
    if (!Textured(m) || useUV == 0) {
        w << "\t\t\t\t\t\t\t<color>";
        w.Fixed(m.diffuse * m.r) << " ";
        w.Fixed(m.diffuse * m.g) << " ";
        w.Fixed(m.diffuse * m.b) << " ";
        w.Fixed(m.a) << "</color>\n";
    } else {
        w << "\t\t\t\t\t\t\t<texture texture=\"Sampler_" << t << "\" texcoord=\"UV_" << t << "\">\n"
          << "\t\t\t\t\t\t\t</texture>\n";
    }
    w << "\t\t\t\t\t\t</diffuse>\n";
    w << "\t\t\t\t\t\t<specular>\n";
    WriteColorLine(w, m.specular);
    w << "\t\t\t\t\t\t</specular>\n";
    w << "\t\t\t\t\t\t<shininess>\n"
      << "\t\t\t\t\t\t\t<float>10</float>\n"
      << "\t\t\t\t\t\t</shininess>\n"
      << "\t\t\t\t\t\t<reflective>\n"
      << "\t\t\t\t\t\t\t<color>0 0 0 1</color>\n"
      << "\t\t\t\t\t\t</reflective>\n"
      << "\t\t\t\t\t\t<reflectivity>\n"
      << "\t\t\t\t\t\t\t<float>0.5</float>\n"
      << "\t\t\t\t\t\t</reflectivity>\n"
      << "\t\t\t\t\t\t<transparent>\n"
      << "\t\t\t\t\t\t\t<color>0 0 0 1</color>\n"
      << "\t\t\t\t\t\t</transparent>\n"
      << "\t\t\t\t\t\t<transparency>\n"
      << "\t\t\t\t\t\t\t<float>1</float>\n"
      << "\t\t\t\t\t\t</transparency>\n"
      << "\t\t\t\t\t\t<index_of_refraction>\n"
      << "\t\t\t\t\t\t\t<float>0</float>\n"
      << "\t\t\t\t\t\t</index_of_refraction>\n"
      << "\t\t\t\t\t</phong>\n"
      << "\t\t\t\t</technique>\n"
      << "\t\t\t</profile_COMMON>\n"
      << "\t\t</effect>\n";
}

void WriteXyzParams(TextWriter& w, const char* indent, const char* close) {
    for (const char* axis : {"X", "Y", "Z"}) w << indent << "<param name=\"" << axis << "\" type=\"float\"" << close;
}

// The accessor and closing lines of a position or normal source.
void WriteVectorSourceEnd(TextWriter& w, const std::string& arrayId, long long count) {
    w << "</float_array>\n"
      << "\t\t\t\t\t<technique_common>\n"
      << "\t\t\t\t\t\t<accessor count=\"";
    w.Int(count) << "\" offset=\"0\" source=\"#" << arrayId << "\" stride=\"3\">\n";
    WriteXyzParams(w, "\t\t\t\t\t\t\t", "></param>\n");
    w << "\t\t\t\t\t\t</accessor>\n"
      << "\t\t\t\t\t</technique_common>\n"
      << "\t\t\t\t</source>\n";
}

void WriteGeometry(TextWriter& w, const CQuorvane& scene, const CModel& model, const std::string& M,
                   const Tokens& tok, int keyType, int useUV, float s) {
    const std::vector<CMaterial>& materials = scene.materials;
    const int materialCount = static_cast<int>(materials.size());
    const std::vector<CFace> tris = TriangulatedFaces(model);

    w << "\t\t<geometry id=\"" << M << "-lib\" name=\"" << M << "\">\n"
      << "\t\t\t<mesh>\n";

    const long long V = static_cast<long long>(model.vertices.size());
    w << "\t\t\t\t<source id=\"" << M << "-lib-positions\" name=\"position\">\n"
      << "\t\t\t\t\t<float_array id=\"" << M << "-lib-positions-array\" count=\"";
    w.Int(3 * V) << "\">";
    const CVector& p = model.pivot;
    for (const CVector& v : model.vertices) {
        if (keyType != 1) {
            w.Fixed(v.x * s) << " ";
            w.Fixed(v.y * s) << " ";
            w.Fixed(v.z * s) << " ";
        } else {
            w.Fixed((v.x - p.x) * s) << " ";
            w.Fixed((v.y - p.y) * s) << " ";
            w.Fixed((v.z - p.z) * s) << " ";
        }
    }
    WriteVectorSourceEnd(w, M + "-lib-positions-array", V);

    // The normals go into a copy of the vertex records. The adjacency numbers the model's own
    // faces, so the normals are summed over those: looked up in the split list, the numbers
    // would land on other faces once a quadrilateral has been split.
    std::vector<CVertex> records = model.vertexInfo;
    UpdateVertexNormals(records, model);
    const long long R = static_cast<long long>(records.size());
    w << "\t\t\t\t<source id=\"" << M << "-lib-normals\" name=\"normal\">\n"
      << "\t\t\t\t\t<float_array id=\"" << M << "-lib-normals-array\" count=\"";
    w.Int(3 * R) << "\">";
    for (const CVertex& vi : records) {
        w.Fixed(vi.normal.x) << " ";
        w.Fixed(vi.normal.y) << " ";
        w.Fixed(vi.normal.z) << " ";
    }
    WriteVectorSourceEnd(w, M + "-lib-normals-array", R);

    auto textured = [&](int material) {
        return material >= 0 && material < materialCount && Textured(materials[material]);
    };
    const long long F = static_cast<long long>(tris.size());
    const bool withUV =
        useUV != 0 && std::any_of(tris.begin(), tris.end(), [&](const CFace& f) { return textured(f.material); });
    if (withUV) {
        w << "\t\t\t\t<source id=\"" << M << "-lib-map1\" name=\"map1\">\n"
          << "\t\t\t\t\t<float_array id=\"" << M << "-lib-map1-array\" count=\"";
        w.Int(6 * F) << "\">";
        for (const CFace& f : tris) {
            for (size_t k = 0; k < 3; ++k) {
                if (k < f.uvs.size()) {
                    w.Fixed(f.uvs[k].u) << " ";
                    w.Fixed(1.0f - f.uvs[k].v) << " ";
                } else {
                    w << "0 0 ";
                }
            }
        }
        w << "</float_array>\n"
          << "\t\t\t\t\t<technique_common>\n"
          << "\t\t\t\t\t\t<accessor source=\"#" << M << "-lib-map1-array\" count=\"";
        w.Int(3 * F) << "\" stride=\"2\">\n"
                     << "\t\t\t\t\t\t\t<param name=\"S\" type=\"float\"/>\n"
                     << "\t\t\t\t\t\t\t<param name=\"T\" type=\"float\"/>\n"
                     << "\t\t\t\t\t\t</accessor>\n"
                     << "\t\t\t\t\t</technique_common>\n"
                     << "\t\t\t\t</source>\n";
    }

    w << "\t\t\t\t<vertices id=\"" << M << "-lib-vertices\">\n"
      << "\t\t\t\t\t<input semantic=\"POSITION\" source=\"#" << M << "-lib-positions\"/>\n"
      << "\t\t\t\t</vertices>\n";

    // The triangles of each material, in order, each with its place among all triangles.
    std::vector<std::vector<long long>> byMaterial(static_cast<size_t>(materialCount));
    for (long long j = 0; j < F; ++j) {
        const int mat = tris[j].material;
        if (mat >= 0 && mat < materialCount) byMaterial[mat].push_back(j);
    }
    for (int mat = 0; mat < materialCount; ++mat) {
        const std::vector<long long>& list = byMaterial[mat];
        if (list.empty()) continue;
        const bool texcoords = useUV != 0 && Textured(materials[mat]);
        w << "\t\t\t\t<triangles count=\"";
        w.Int(static_cast<long long>(list.size())) << "\" material=\"" << tok.materials[mat] << "SG\">\n"
            << "\t\t\t\t\t<input semantic=\"VERTEX\" source=\"#" << M << "-lib-vertices\" offset=\"0\"/>\n"
            << "\t\t\t\t\t<input semantic=\"NORMAL\" source=\"#" << M << "-lib-normals\" offset=\"1\"/>\n";
        if (texcoords) w << "\t\t\t\t\t<input semantic=\"TEXCOORD\" source=\"#" << M << "-lib-map1\" offset=\"2\"/>\n";
        w << "\t\t\t\t\t<p>";
        for (const long long j : list) {
            const CFace& f = tris[j];
            const long long a = f.indices[0], b = f.indices[1], c = f.indices[2];
            // Reversed winding; the normal index is the vertex index.
            if (texcoords) {
                w.Int(a) << " ";
                w.Int(a) << " ";
                w.Int(3 * j) << " ";
                w.Int(c) << " ";
                w.Int(c) << " ";
                w.Int(3 * j + 2) << " ";
                w.Int(b) << " ";
                w.Int(b) << " ";
                w.Int(3 * j + 1) << " ";
            } else {
                w.Int(a) << " ";
                w.Int(a) << " ";
                w.Int(c) << " ";
                w.Int(c) << " ";
                w.Int(b) << " ";
                w.Int(b) << " ";
            }
        }
        w << "</p>\n"
          << "\t\t\t\t</triangles>\n";
    }
    w << "\t\t\t</mesh>\n"
      << "\t\t</geometry>\n";
}

// The frames of each animation: those of the first model's track (0 for a track it lacks).
std::vector<long long> AnimationLengths(const CQuorvane& scene) {
    std::vector<long long> n(scene.animationNames.size(), 0);
    if (scene.models.empty()) return n;
    const CModel& first = scene.models[0];
    for (size_t k = 0; k < n.size(); ++k)
        if (k < first.tracks.size()) n[k] = static_cast<long long>(first.tracks[k].size());
    return n;
}

float FrameTime(long long i) { return static_cast<float>(i) / 30.0f; }

void WriteAnimationLibrary(TextWriter& w, const CQuorvane& scene, const Tokens& tok,
                           const std::vector<long long>& lengths, float s) {
    long long N = 0;
    for (const long long n : lengths) N += n;
    // The same input times serve every channel; formatted once.
    std::string times;
    times.reserve(static_cast<size_t>(N) * 10);
    for (long long i = 0; i < N; ++i) {
        times += FormatFixed(FrameTime(i));
        times += ' ';
    }
    const std::string A = kAnimationWord;

    w << "\t<library_animations>\n";
    for (size_t m = 0; m < scene.models.size(); ++m) {
        const CModel& model = scene.models[m];
        const std::string& M = tok.models[m];
        for (int ch = 0; ch < 5; ++ch) {
            const std::string base = A + "_" + M + "-node_" + kChannelNames[ch];
            const int stride = (ch == 0 || ch == 4) ? 3 : 1;
            // One animation per channel, each with an id of its own: the schema wants a
            // channel's sources, sampler and channel inside an animation in that order, and
            // readers register only animations that hold channels, so a clip must name these
            // leaves themselves rather than an animation around them.
            w << "\t\t<animation id=\"" << base << "\">\n";
            w << "\t\t\t<source id=\"" << base << "-input\">\n"
              << "\t\t\t\t<float_array id=\"" << base << "-input-array\" count=\"";
            w.Int(N) << "\">" << times << "</float_array>\n"
                     << "\t\t\t\t<technique_common>\n"
                     << "\t\t\t\t\t<accessor source=\"#" << base << "-input-array\" count=\"";
            w.Int(N) << "\" stride=\"1\">\n"
                     << "\t\t\t\t\t\t<param name=\"TIME\" type=\"float\"/>\n"
                     << "\t\t\t\t\t</accessor>\n"
                     << "\t\t\t\t</technique_common>\n"
                     << "\t\t\t\t<technique profile=\"MAYA\">\n"
                     << "\t\t\t\t\t<pre_infinity>CONSTANT</pre_infinity>\n"
                     << "\t\t\t\t\t<post_infinity>CONSTANT</post_infinity>\n"
                     << "\t\t\t\t</technique>\n"
                     << "\t\t\t</source>\n";
            w << "\t\t\t<source id=\"" << base << "-output\">\n"
              << "\t\t\t\t<float_array id=\"" << base << "-output-array\" count=\"";
            w.Int(stride * N) << "\">";
            for (size_t k = 0; k < lengths.size(); ++k) {
                for (long long i = 0; i < lengths[k]; ++i) {
                    // A track shorter than the first model's reads as the reset pose, so every
                    // channel holds exactly the count it announces.
                    const CAnimation* r = RecordAt(model, static_cast<int>(k), static_cast<int>(i));
                    static const CAnimation kRest;
                    if (!r) r = &kRest;
                    switch (ch) {
                        case 0:
                            w.Fixed(r->position.x * s) << " ";
                            w.Fixed(r->position.y * s) << " ";
                            w.Fixed(r->position.z * s) << " ";
                            break;
                        case 1: w.Fixed(r->rotation.x) << " "; break;
                        case 2: w.Fixed(r->rotation.y) << " "; break;
                        case 3: w.Fixed(r->rotation.z) << " "; break;
                        default:
                            // Scale is a ratio: the geometry and the translations already carry
                            // the factor.
                            w.Fixed(r->scale.x) << " ";
                            w.Fixed(r->scale.y) << " ";
                            w.Fixed(r->scale.z) << " ";
                            break;
                    }
                }
            }
            w << "</float_array>\n"
              << "\t\t\t\t<technique_common>\n"
              << "\t\t\t\t\t<accessor source=\"#" << base << "-output-array\" count=\"";
            w.Int(N) << "\" stride=\"";
            w.Int(stride) << "\">\n";
            if (stride == 3)
                WriteXyzParams(w, "\t\t\t\t\t\t", "/>\n");
            else
                w << "\t\t\t\t\t\t<param name=\"ANGLE\" type=\"float\"/>\n";
            w << "\t\t\t\t\t</accessor>\n"
              << "\t\t\t\t</technique_common>\n"
              << "\t\t\t</source>\n";
            w << "\t\t\t<sampler id=\"" << base << "-sampler\">\n"
              << "\t\t\t\t<input semantic=\"INPUT\" source=\"#" << base << "-input\"/>\n"
              << "\t\t\t\t<input semantic=\"OUTPUT\" source=\"#" << base << "-output\"/>\n"
              << "\t\t\t</sampler>\n";
            w << "\t\t\t<channel source=\"#" << base << "-sampler\" target=\"" << M << "-node/"
              << kChannelTargets[ch] << "\"/>\n";
            w << "\t\t</animation>\n";
        }
    }
    w << "\t</library_animations>\n";
}

// Every clip is a stretch of the one timeline all channels share, so each instantiates every
// channel.
void WriteAnimationClips(TextWriter& w, const Tokens& tok, const std::vector<long long>& lengths) {
    if (lengths.empty()) return;  // the schema wants at least one clip in the library
    w << "\t<library_animation_clips>\n";
    long long c = 0;
    for (size_t k = 0; k < lengths.size(); ++k) {
        w << "\t\t<animation_clip id=\"" << tok.animations[k] << "-AnimationClip\" start=\"";
        w.Fixed(FrameTime(c)) << "\" end=\"";
        w.Fixed(FrameTime(c + lengths[k] - 1)) << "\">\n";
        for (const std::string& M : tok.models)
            for (const char* ch : kChannelNames)
                w << "\t\t\t<instance_animation url=\"#" << kAnimationWord << "_" << M << "-node_" << ch << "\"/>\n";
        w << "\t\t</animation_clip>\n";
        c += lengths[k];
    }
    w << "\t</library_animation_clips>\n";
}

void WriteMaterialBinding(TextWriter& w, const CQuorvane& scene, const CModel& model, const std::string& M,
                          const Tokens& tok, bool strict) {
    const size_t materialCount = scene.materials.size();
    std::vector<char> used(materialCount, 0);
    for (const CFace& f : model.faces)
        if (f.material >= 0 && static_cast<size_t>(f.material) < materialCount) used[f.material] = 1;
    w << "\t\t\t\t<instance_geometry url=\"#" << M << "-lib\">\n";
    // A binding must name at least one material; a model that uses none has no binding.
    if (!strict || std::find(used.begin(), used.end(), 1) != used.end()) {
        w << "\t\t\t\t\t<bind_material>\n"
          << "\t\t\t\t\t\t<technique_common>\n";
        for (size_t j = 0; j < materialCount; ++j) {
            if (!used[j]) continue;
            const std::string& T = tok.materials[j];
            w << "\t\t\t\t\t\t\t<instance_material symbol=\"" << T << "SG\" target=\"#" << T << "\">\n";
            if (Textured(scene.materials[j]))
                w << "\t\t\t\t\t\t\t\t<bind_vertex_input semantic=\"UV_" << T
                  << "\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>\n";
            w << "\t\t\t\t\t\t\t</instance_material>\n";
        }
        w << "\t\t\t\t\t\t</technique_common>\n"
          << "\t\t\t\t\t</bind_material>\n";
    }
    w << "\t\t\t\t</instance_geometry>\n";
}

void WriteNodeHierarchy(TextWriter& w, const CQuorvane& scene, const Tokens& tok, float s) {
    // Whether each entered entry opened a node, so leaves close exactly what was opened even
    // when the list names a model that no longer exists.
    std::vector<char> open;
    for (const TraversalEntry& e : scene.traversalList) {
        if (e.op == kOpEnter) {
            const bool valid = scene.IsValidModel(e.model);
            open.push_back(valid);
            if (!valid) continue;
            const CModel& model = scene.models[e.model];
            const std::string& M = tok.models[e.model];
            const CVector& p = model.pivot;
            w << "\t\t\t<node id=\"" << M << "-node\" name=\"" << M << "\">\n"
              << "\t\t\t\t<translate sid=\"Translation\">0 0 0</translate>\n"
              << "\t\t\t\t<translate sid=\"Pivot\">";
            w.Fixed(p.x * s) << " ";
            w.Fixed(p.y * s) << " ";
            w.Fixed(p.z * s) << "</translate>\n"
                             << "\t\t\t\t<rotate sid=\"RotY\">0 1 0 0</rotate>\n"
                             << "\t\t\t\t<rotate sid=\"RotX\">1 0 0 0</rotate>\n"
                             << "\t\t\t\t<rotate sid=\"RotZ\">0 0 1 0</rotate>\n"
                             << "\t\t\t\t<scale sid=\"Scaling\">1 1 1</scale>\n"
                             << "\t\t\t\t<translate sid=\"Pivot2\">";
            w.Fixed(-p.x * s) << " ";
            w.Fixed(-p.y * s) << " ";
            w.Fixed(-p.z * s) << "</translate>\n";
            WriteMaterialBinding(w, scene, model, M, tok, true);
        } else if (e.op == kOpLeave) {
            if (open.empty()) continue;
            if (open.back()) w << "\t\t\t</node>\n";
            open.pop_back();
        }
    }
    for (; !open.empty(); open.pop_back())
        if (open.back()) w << "\t\t\t</node>\n";
}

// The world matrices of key type 1 for a run of models [first, last): every frame of every
// animation is walked once for the whole run, and each model's lines are written in its own
// frame order. Runs keep the stored matrices within a fixed budget.
class WorldMatrixWriter {
public:
    WorldMatrixWriter(CQuorvane& scene, float s) : scene_(scene), s_(s) {
        input_.pivotOffset = [this](int e) {
            const CVector& p = scene_.models[e].pivot;
            return CVector(-p.x * s_, p.y * s_, p.z * s_);
        };
        input_.local = [this](int e) {
            CAnimation r = CQuorvane::ShownRecord(scene_.models[e], k_, i_);
            return LocalMatrixMirrorX(r, s_);
        };
    }

    static long long FrameTotal(const CQuorvane& scene, const CModel& m) {
        long long n = 0;
        for (size_t k = 0; k < scene.animationNames.size() && k < m.tracks.size(); ++k)
            n += static_cast<long long>(m.tracks[k].size());
        return n;
    }
    static long long Frames(const CModel& m, size_t k) {
        return k < m.tracks.size() ? static_cast<long long>(m.tracks[k].size()) : 0;
    }

    // Walks every frame any model of the run has and keeps the run's matrices.
    void Compute(size_t first, size_t last) {
        first_ = first;
        stored_.assign(last - first, {});
        const size_t animations = scene_.animationNames.size();
        for (size_t k = 0; k < animations; ++k) {
            long long frames = 0;
            for (size_t m = first; m < last; ++m) frames = std::max(frames, Frames(scene_.models[m], k));
            for (long long i = 0; i < frames; ++i) {
                Walk(k, i);
                for (size_t m = first; m < last; ++m)
                    if (i < Frames(scene_.models[m], k)) stored_[m - first].push_back(world_[m]);
            }
        }
    }

    void Write(TextWriter& w, size_t m) {
        const CModel& model = scene_.models[m];
        size_t next = 0;
        for (size_t k = 0; k < scene_.animationNames.size(); ++k) {
            for (long long i = 0; i < Frames(model, k); ++i) {
                const Matrix4* W;
                if (!stored_.empty() && m >= first_ && m - first_ < stored_.size()) {
                    W = &stored_[m - first_][next++];
                } else {
                    Walk(k, i);
                    W = &world_[m];
                }
                w << "\t\t\t\t<animation id=\"";
                w.Int(static_cast<long long>(k));
                if (i == 0) w << "\" name=\"" << Escaped(ToUtf8(scene_.animationNames[k]));
                w << "\">";
                for (int c = 0; c < 3; ++c) {
                    for (int r = 0; r < 4; ++r) {
                        w.Fixed(W->m[r][c]);
                        if (c != 2 || r != 3) w << " ";
                    }
                }
                w << "</animation>\n";
            }
        }
    }

    void Release() { stored_.clear(); }

private:
    void Walk(size_t k, long long i) {
        k_ = static_cast<int>(k);
        i_ = static_cast<int>(i);
        WorldMatrixWalk(scene_, input_, world_, visited_);
    }

    CQuorvane& scene_;
    float s_;
    WalkInput input_;
    int k_ = 0, i_ = 0;
    std::vector<Matrix4> world_;
    std::vector<char> visited_;
    size_t first_ = 0;
    std::vector<std::vector<Matrix4>> stored_;
};

void WriteFlatNodes(TextWriter& w, CQuorvane& scene, const Tokens& tok, int keyType, float s) {
    constexpr long long kBudget = 1 << 20;  // matrices kept at once (64 MB)
    WorldMatrixWriter matrices(scene, s);
    const size_t count = scene.models.size();
    size_t runEnd = 0;
    for (size_t m = 0; m < count; ++m) {
        if (keyType == 1 && m == runEnd) {
            // The next run: as many models as fit in the budget. A model alone in its run is
            // walked frame by frame as it is written, with nothing kept.
            matrices.Release();
            long long total = WorldMatrixWriter::FrameTotal(scene, scene.models[m]);
            runEnd = m + 1;
            while (runEnd < count) {
                const long long more = WorldMatrixWriter::FrameTotal(scene, scene.models[runEnd]);
                if (total + more > kBudget) break;
                total += more;
                ++runEnd;
            }
            if (runEnd - m > 1) matrices.Compute(m, runEnd);
        }
        const CModel& model = scene.models[m];
        const std::string& M = tok.models[m];
        w << "\t\t\t<node id=\"" << M << "-node\" name=\"" << M << "\">\n";
        if (keyType == 1) matrices.Write(w, m);
        w << "\t\t\t\t<translate sid=\"Translation\">0 0 0</translate>\n"
          << "\t\t\t\t<rotate sid=\"RotZ\">0 0 1 0</rotate>\n"
          << "\t\t\t\t<rotate sid=\"RotY\">0 1 0 0</rotate>\n"
          << "\t\t\t\t<rotate sid=\"RotX\">1 0 0 0</rotate>\n";
        WriteMaterialBinding(w, scene, model, M, tok, keyType != 1);
        w << "\t\t\t</node>\n";
    }
}

}  // namespace

bool ExportCollada(CQuorvane& scene, const std::string& path, int keyType, int textureQuality, int useUV,
                   float scaleFactor) {
    (void)textureQuality;  // one texture form only
    TextWriter w;
    if (!w.Open(path)) return false;
    const float s = scaleFactor;
    const bool strict = keyType != 1;
    const Tokens tok = strict ? SchemaTokens(scene, PathTitle(path)) : PlainTokens(scene, PathTitle(path));

    WriteAsset(w, strict);

    // In the schema's form, libraries that would be empty are left out: the schema wants at
    // least one entry in each.
    const std::vector<CMaterial>& materials = scene.materials;
    const bool anyTexture = std::any_of(materials.begin(), materials.end(), Textured);
    if (useUV != 0 && (anyTexture || !strict)) {
        w << "\t<library_images>\n";
        for (size_t j = 0; j < materials.size(); ++j) {
            if (!Textured(materials[j])) continue;
            const std::string& T = tok.materials[j];
            w << "\t\t<image id=\"Texture_" << T << "\" name=\"Map_" << T << "\">\n"
              << "\t\t\t<init_from>" << Escaped(UriReference(ToUtf8(StoredFileName(materials[j].texture)))) << "</init_from>\n"
              << "\t\t</image>\n";
        }
        w << "\t</library_images>\n";
    }
    if (!materials.empty() || !strict) {
        w << "\t<library_materials>\n";
        for (size_t j = 0; j < materials.size(); ++j) {
            const std::string& T = tok.materials[j];
            w << "\t\t<material id=\"" << T << "\" name=\"" << T << "\">\n"
              << "\t\t\t<instance_effect url=\"#" << T << "-fx\"/>\n"
              << "\t\t</material>\n";
        }
        w << "\t</library_materials>\n";
        w << "\t<library_effects>\n";
        for (size_t j = 0; j < materials.size(); ++j) WriteEffect(w, materials[j], tok.materials[j], useUV, strict);
        w << "\t</library_effects>\n";
    }
    if (!scene.models.empty() || !strict) {
        w << "\t<library_geometries>\n";
        for (size_t m = 0; m < scene.models.size(); ++m)
            WriteGeometry(w, scene, scene.models[m], tok.models[m], tok, keyType, useUV, s);
        w << "\t</library_geometries>\n";
    }

    if (keyType == 0 && !scene.models.empty()) {
        const std::vector<long long> lengths = AnimationLengths(scene);
        WriteAnimationLibrary(w, scene, tok, lengths, s);
        WriteAnimationClips(w, tok, lengths);
    }

    // A visual scene needs a node; without one the schema's form leaves it out, and the scene
    // element with it.
    bool anyNode;
    if (keyType == 0) {
        anyNode = std::any_of(scene.traversalList.begin(), scene.traversalList.end(),
                              [&](const TraversalEntry& e) { return e.op == kOpEnter && scene.IsValidModel(e.model); });
    } else {
        anyNode = !scene.models.empty();
    }
    if (anyNode || !strict) {
        w << "\t<library_visual_scenes>\n"
          << "\t\t<visual_scene id=\"VisualSceneNode\" name=\"" << tok.sceneName << "\">\n";
        if (keyType == 0)
            WriteNodeHierarchy(w, scene, tok, s);
        else
            WriteFlatNodes(w, scene, tok, keyType, s);
        w << "\t\t</visual_scene>\n"
          << "\t</library_visual_scenes>\n"
          << "\t<scene>\n"
          << "\t\t<instance_visual_scene url=\"#VisualSceneNode\"/>\n"
          << "\t</scene>\n";
    }
    w << "</COLLADA>\n";
    return w.Close();
}
