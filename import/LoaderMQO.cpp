#include "import/LoaderMQO.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "import/EarClipper.h"
#include "import/ReadWatch.h"
#include "import/Texture.h"
#include "import/Tokenizer.h"
#include "scene/Scene.h"

namespace {

using darudu_import::EarClipper;

// Objects at least this large are smoothed beside the reading of the next one, if there is one.
constexpr size_t kBackgroundSmoothingFaces = 20000;

// Raised from deep inside a chunk (end of file, a refused binary block) and turned into the
// import's result code by LoadDocument.
struct MqoFailure {
    int code;
};

// ---------------------------------------------------------------------------------------
// Token helpers

bool IEq(std::string_view token, std::string_view keyword) {
    if (token.size() != keyword.size()) return false;
    for (size_t i = 0; i < token.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(token[i]);
        unsigned char b = static_cast<unsigned char>(keyword[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        if (a != b) return false;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal integer prefix: optional sign, digits, anything after ignored; 0 without digits.
// Values beyond 32 bits saturate (they can only be out of range anywhere they are used).
int ParseIntSlow(const char* p, const char* e, bool negative) {
    int64_t v = 0;
    for (; p < e && IsDigit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > int64_t(INT_MAX) + 1) return negative ? INT_MIN : INT_MAX;
    }
    if (negative) return static_cast<int>(-v);
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

int ParseInt(std::string_view s) {
    const char* p = s.data();
    const char* const e = p + s.size();
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Nearly every integer token is a short run of digits and nothing else: read it in one
    // pass whose length is the token's, without a data-dependent exit.
    const size_t n = static_cast<size_t>(e - p);
    if (n == 0 || n > 9) return ParseIntSlow(p, e, negative);
    uint32_t v = 0;
    bool digits = true;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t d = static_cast<unsigned char>(p[i]) - uint32_t('0');
        digits &= d <= 9;
        v = v * 10 + d;
    }
    if (!digits) return ParseIntSlow(p, e, negative);
    return negative ? -static_cast<int>(v) : static_cast<int>(v);
}

float ToFloat(double v) {
    // Narrowing a double beyond the float range is undefined in C++; the file's intent (a
    // number too large for a float) is infinity, as an IEEE conversion gives.
    constexpr double kRoundsToInfinity = 3.4028235677973366e38;  // FLT_MAX + half an ulp
    if (std::fabs(v) > FLT_MAX) {
        const float big = std::fabs(v) < kRoundsToInfinity ? FLT_MAX : std::numeric_limits<float>::infinity();
        return v < 0 ? -big : big;
    }
    return static_cast<float>(v);
}

// The value of a plain decimal of at most 15 digits, `decimals` of them after the point. The
// digits and the power of ten are then exact doubles, so one division gives the correctly
// rounded double, the same a full conversion gives. Up to 7 digits and 7 decimals a product
// with the (inexact) reciprocal power still rounds to the same float, checked for every such
// number, and a product is several times quicker than a division.
float PlainDecimal(uint64_t mantissa, int decimals, int digits, bool negative) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr double kInversePow10[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
    const double m = static_cast<double>(mantissa);
    const double v = (digits <= 7 && decimals <= 7) ? m * kInversePow10[decimals] : m / kPow10[decimals];
    return ToFloat(negative ? -v : v);
}

// Decimal real prefix (sign, digits, fraction, exponent); 0 when nothing can be read. No
// "inf", "nan" or hexadecimal forms: the format has none. Read as a double, then narrowed,
// so "1.1" gives the same float as the modeller's own reader.
float ParseReal(std::string_view s) {
    const char* p = s.data();
    const char* const e = p + s.size();
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == e || !(IsDigit(*p) || *p == '.')) return 0.0f;

    // Nearly every number in a file is a short plain decimal.
    const char* q = p;
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    for (; q < e && IsDigit(*q); ++q, ++digits) mantissa = mantissa * 10 + uint64_t(*q - '0');
    if (q < e && *q == '.')
        for (++q; q < e && IsDigit(*q); ++q, ++digits, ++decimals) mantissa = mantissa * 10 + uint64_t(*q - '0');
    if (digits == 0) return 0.0f;
    if (digits <= 15 && !(q < e && (*q == 'e' || *q == 'E'))) return PlainDecimal(mantissa, decimals, digits, negative);

    double v = 0;
    const auto r = std::from_chars(p, e, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return 0.0f;
    if (r.ec == std::errc::result_out_of_range) {
        // Too many digits or too large an exponent: decide between 0 and infinity.
        const char* x = std::find_if(p, r.ptr, [](char c) { return c == 'e' || c == 'E'; });
        bool huge;
        if (x != r.ptr)
            huge = !(x + 1 < r.ptr && x[1] == '-');
        else
            huge = std::find_if(p, r.ptr, [](char c) { return c >= '1' && c <= '9'; }) <
                   std::find(p, r.ptr, '.');
        v = huge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return ToFloat(negative ? -v : v);
}

// ---------------------------------------------------------------------------------------
// Quick readers for the two kinds of line that make up almost all of a large file, vertex and
// face lines. They read the bytes directly instead of splitting the line into tokens first,
// but accept a line only when it is in the plain form a modeller writes: blanks between
// tokens, unsigned decimal integers, plain decimals. Every token they read must end where
// the tokenizer would end it (at a blank, a special character or the line's end), so the
// values are the ones the token rules give. Anything else (a sign, an exponent, a quote, a
// Shift-JIS byte, a missing bracket) makes them decline, and the line goes the token way.

// The bytes that end a token: blanks, line ends, NUL, the quote and the special characters,
// exactly those that end a plain token in the tokenizer. The quote is one of them: in
// `UV"..."` the word is UV, followed by a string, so that line must go the token way too.
struct DelimiterTable {
    bool of[256] = {};
    constexpr DelimiterTable() {
        for (unsigned char c : {' ', '\t', '\r', '\n', '\0', '"', '(', ')', ',', ':', ';', '=', '[', ']', '{', '}'}) of[c] = true;
    }
};
constexpr DelimiterTable kDelimiters;

// How many of the eight bytes of w (the first in the lowest byte) are decimal digits before the
// first byte that is not; 8 when all are. A byte below '0' borrows from the bytes above it and
// one of 0xBA or more carries into them, but only after it has been marked itself, and only the
// lowest marked byte counts.
int LeadingDigits(uint64_t w) {
    const uint64_t marks = ((w + 0x4646464646464646ull) | (w - 0x3030303030303030ull)) & 0x8080808080808080ull;
    return marks ? std::countr_zero(marks) / 8 : 8;
}

// The value of the 8 digit characters in w, the first in the lowest byte; bytes that are 0
// count as leading zeros.
uint32_t EightDigits(uint64_t w) {
    w = ((w & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return static_cast<uint32_t>(((w & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
}

struct QuickLine {
    const char* q;
    const char* e;

    static bool Delimiter(char c) { return kDelimiters.of[static_cast<unsigned char>(c)]; }
    bool AtDelimiter() const { return q == e || Delimiter(*q); }
    void SkipBlanks() {
        while (q < e && (*q == ' ' || *q == '\t')) ++q;
    }
    bool Take(char c) {
        if (q == e || *q != c) return false;
        ++q;
        return true;
    }
    // A keyword token, without regard to the case of its letters.
    bool TakeWord(std::string_view word) {
        if (static_cast<size_t>(e - q) < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if ((q[i] | 0x20) != (word[i] | 0x20)) return false;
        const char* after = q + word.size();
        if (after != e && !Delimiter(*after)) return false;
        q = after;
        return true;
    }
    bool Unsigned(int& out) {
        if (e - q >= 8) {
            // Up to 7 digits from one 8-byte load; 8 or more go the byte way.
            uint64_t w;
            std::memcpy(&w, q, 8);
            if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
            const int n = LeadingDigits(w);
            if (n == 0) {
                out = 0;
                return false;
            }
            if (n < 8) {
                out = static_cast<int>(EightDigits(w << (8 * (8 - n))));
                q += n;
                return AtDelimiter();
            }
        }
        const char* start = q;
        uint32_t v = 0;
        while (q < e && IsDigit(*q) && q - start < 9) v = v * 10 + uint32_t(*q++ - '0');
        out = static_cast<int>(v);
        return q != start && AtDelimiter();
    }
    bool Real(float& out) {
        static constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        const char* start = q;
        const bool negative = q < e && *q == '-';
        if (negative) ++q;
        uint64_t mantissa = 0;
        int digits = 0, decimals = 0;
        for (; q < e && IsDigit(*q); ++q, ++digits) mantissa = mantissa * 10 + uint64_t(*q - '0');
        if (q < e && *q == '.') {
            ++q;
            // The decimals eight bytes at a time while eight are left on the line; the same
            // digits, so the same mantissa (modulo 2^64, as the loop would wrap it).
            bool more = true;  // whether a digit may follow what was read (only near the line's end)
            while (e - q >= 8) {
                uint64_t w;
                std::memcpy(&w, q, 8);
                if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
                const int n = LeadingDigits(w);
                if (n > 0) {
                    mantissa = mantissa * kPow10[n] + EightDigits(w << (8 * (8 - n)));
                    q += n;
                    digits += n;
                    decimals += n;
                }
                if (n < 8) {
                    more = false;
                    break;
                }
            }
            if (more)
                for (; q < e && IsDigit(*q); ++q, ++digits, ++decimals) mantissa = mantissa * 10 + uint64_t(*q - '0');
        }
        if (digits == 0 || digits > 15 || !AtDelimiter()) {
            q = start;
            return false;
        }
        out = PlainDecimal(mantissa, decimals, digits, negative);  // as ParseReal reads it
        return true;
    }
};

int SaturatingAdd(int a, int b) {
    const int64_t s = int64_t(a) + int64_t(b);
    return static_cast<int>(std::clamp<int64_t>(s, INT_MIN, INT_MAX));
}

// ---------------------------------------------------------------------------------------

class LoaderMQO {
public:
    LoaderMQO(CQuorvane& scene, std::unique_ptr<AsciiFileString> tokenizer)
        : scene_(scene), tokenizer_(std::move(tokenizer)) {}
    virtual ~LoaderMQO() { FinishSmoothing(); }

    int LoadDocument();

    int parentIndex = kNoModel;
    int materialOffset = 0;
    bool quickLines = true;  // read plain vertex and face lines without tokens

private:
    bool ReadBody();
    int ReadMaterialChunk();
    int ReadObjectChunk(CModel& model);
    int ReadVertexChunk(CModel& model, int hint);
    int ReadBVertexChunk(CModel& model);
    int ReadFaceChunk(CModel& model, int hint);
    bool QuickFaceLine(std::string_view line, CModel& model);
    void SkipChunk(int count);
    void SkipBinaryBlock(std::string_view byteCount);
    bool FinishObject(CModel& model);
    void RebuildFaces(CModel& model, bool finishing);
    static CFace MakeMirroredFace(const CFace& face, int offset);
    // Smooths a finished object, or has it wait for StartSmoothing or FinishSmoothing.
    void SmoothModel(size_t index);
    void StartSmoothing();
    void JoinSmoothing();
    void FinishSmoothing();

    // The next line's token count; end of file inside a chunk ends the import with -2.
    int NextLine() {
        const int c = tokenizer_->ReadLine();
        if (c < 0) throw MqoFailure{kMqoEndOfFile};
        return c;
    }
    std::string_view Tok(int i) const { return tokenizer_->Token(i); }
    // A capacity for a list whose length a chunk line announces: never more than the rest
    // of the file could hold at `minBytes` per entry, so a lying count costs nothing.
    size_t Hint(int announced, int64_t minBytes) const {
        if (announced <= 0) return 0;
        return static_cast<size_t>(std::min<int64_t>(announced, tokenizer_->Remaining() / minBytes));
    }

    CQuorvane& scene_;
    std::unique_ptr<AsciiFileString> tokenizer_;
    int pendingModel_ = -1;  // the model whose chunk is being read
    // What the face lines of the object being read hold, so that finishing an object whose
    // faces are all valid triangles and quads need not walk them again.
    int minIndex_ = 0;
    int maxIndex_ = -1;
    size_t otherFaces_ = 0;  // faces of other than 3 or 4 corners
    EarClipper clipper_;
    std::vector<std::array<int, 3>> triangles_;
    // A large object is smoothed on a second thread while the next one is read, when the
    // next one begins; the last is smoothed once the file is read, split over the cores. While
    // on the thread it is out of the model list (its slot holds an empty model) and it is put
    // back when the thread is joined, before the list is used for anything else.
    std::optional<size_t> waiting_;  // the slot of a large object not yet smoothed
    std::thread smoothing_;
    std::unique_ptr<CModel> smoothed_;
    size_t smoothedSlot_ = 0;
    bool outOfMemory_ = false;  // smoothing an object ran out of memory (see Smooth)
};

// Smooths one model; false when memory ran out part of the way. Its faces have no corner
// lists then, so it is left without them.
bool Smooth(CModel& model, bool alongside) noexcept {
    try {
        model.ComputeSmoothing(alongside);
        return true;
    } catch (const std::exception&) {
        model.faces.clear();
        return false;
    }
}

void LoaderMQO::SmoothModel(size_t index) {
    CModel& model = scene_.models[index];
    if (model.faces.size() < kBackgroundSmoothingFaces) {
        if (!Smooth(model, false)) throw std::bad_alloc();
        return;
    }
    FinishSmoothing();  // at most one object waits
    waiting_ = index;
}

void LoaderMQO::StartSmoothing() {
    if (!waiting_) return;
    JoinSmoothing();
    smoothedSlot_ = *waiting_;
    waiting_.reset();
    smoothed_ = std::make_unique<CModel>(std::move(scene_.models[smoothedSlot_]));
    try {
        smoothing_ = std::thread([this, m = smoothed_.get()] {
            if (!Smooth(*m, true)) outOfMemory_ = true;
        });
    } catch (const std::system_error&) {
        if (!Smooth(*smoothed_, false)) outOfMemory_ = true;  // no thread to be had: smooth it here
    }
}

void LoaderMQO::JoinSmoothing() {
    if (smoothing_.joinable()) smoothing_.join();
    if (smoothed_) {
        scene_.models[smoothedSlot_] = std::move(*smoothed_);
        smoothed_.reset();
    }
}

void LoaderMQO::FinishSmoothing() {
    JoinSmoothing();
    if (waiting_) {
        const size_t slot = *waiting_;
        waiting_.reset();
        if (!Smooth(scene_.models[slot], false)) outOfMemory_ = true;
    }
}

int LoaderMQO::LoadDocument() {
    int code = kMqoOk;
    try {
        int c = tokenizer_->ReadLine();
        if (c < 2 || !IEq(Tok(0), "Metasequoia") || !IEq(Tok(1), "Document")) return kMqoNotMetasequoia;
        c = tokenizer_->ReadLine();
        if (c < 4 || !IEq(Tok(0), "Format") || !IEq(Tok(1), "Text") || !IEq(Tok(2), "Ver"))
            return kMqoUnsupportedFormat;
        const float version = ParseReal(Tok(3));
        if (version != 1.0f && version != 1.1f) return kMqoUnsupportedFormat;
        code = ReadBody() ? kMqoOk : kMqoSyntaxError;
    } catch (const MqoFailure& failure) {
        code = failure.code;
    } catch (const std::exception&) {
        // Out of memory on a hostile file: what was read so far stays, as for a syntax error.
        code = kMqoSyntaxError;
    }
    // A cancelled read is thrown away (see ReadWatch): nothing more is worked out for it, so
    // that Cancel is not kept waiting for the smoothing of objects nobody will see.
    const ReadWatch* watch = CurrentReadWatch();
    const bool thrownAway = watch && watch->cancel.load(std::memory_order_relaxed);
    if (thrownAway) {
        JoinSmoothing();
        waiting_.reset();
    } else {
        FinishSmoothing();
    }
    if (outOfMemory_ && code == kMqoOk) code = kMqoSyntaxError;
    if (pendingModel_ >= 0 && pendingModel_ < static_cast<int>(scene_.models.size())) {
        // The object that was being read stays as far as it got, unfinished. Its faces have
        // not been checked yet, and everything downstream reads vertices through them and
        // draws only triangles and quads, so only those with valid corners are kept.
        // Smoothed as a finished object is, so that every face has its corner records.
        CModel& cut = scene_.models[static_cast<size_t>(pendingModel_)];
        RebuildFaces(cut, false);
        if (!thrownAway && !Smooth(cut, false) && code == kMqoOk) code = kMqoSyntaxError;
    }
    pendingModel_ = -1;
    return code;
}

bool LoaderMQO::ReadBody() {
    for (;;) {
        const int c = tokenizer_->ReadLine();
        if (c < 0) return true;
        if (c == 0) continue;
        if (c >= 2 && IEq(Tok(0), "Material")) {
            if (Tok(c - 1) != "{") return false;
            if (!ReadMaterialChunk()) return false;
        } else if (c >= 2 && IEq(Tok(0), "Object")) {
            if (Tok(c - 1) != "{") return false;
            StartSmoothing();  // the object before this one, beside the reading of this one
            CModel& model = scene_.models.emplace_back();
            pendingModel_ = static_cast<int>(scene_.models.size()) - 1;
            minIndex_ = INT_MAX;
            maxIndex_ = INT_MIN;
            otherFaces_ = 0;
            if (c >= 3) model.name = std::string(Tok(1));
            if (!ReadObjectChunk(model)) return false;
            const bool kept = FinishObject(model);
            pendingModel_ = -1;
            if (!kept) {
                scene_.models.pop_back();
                continue;
            }
            model.id = ++scene_.modelIdCounter;
            model.parentIndex = parentIndex;
            scene_.ConformTracks(model, 0);
            SmoothModel(scene_.models.size() - 1);
        } else {
            SkipChunk(c);
        }
    }
}

int LoaderMQO::ReadMaterialChunk() {
    enum Field { kNone, kColour, kDiffuse, kAmbient, kSpecular, kEmissive, kPower, kTexture, kAlpha, kBump };
    struct Attribute {
        std::string_view keyword;
        int tokens;  // keyword, "(", values, ")"
        Field field;
    };
    static constexpr Attribute kAttributes[] = {
        {"shader", 4, kNone},   {"dbls", 4, kNone},     {"uid", 4, kNone},    {"col", 7, kColour},
        {"dif", 4, kDiffuse},   {"amb", 4, kAmbient},   {"spc", 4, kSpecular}, {"emi", 4, kEmissive},
        {"power", 4, kPower},   {"tex", 4, kTexture},   {"aplane", 4, kAlpha}, {"bump", 4, kBump},
    };

    for (;;) {
        const int c = NextLine();
        if (c == 0) continue;
        if (Tok(0) == "}") return 1;
        CMaterial material;
        material.name = std::string(Tok(0));
        int i = 1;
        while (i < c) {
            const std::string_view keyword = Tok(i);
            const Attribute* hit = nullptr;
            for (const Attribute& a : kAttributes) {
                if (c >= i + a.tokens && IEq(keyword, a.keyword)) {
                    hit = &a;
                    break;
                }
            }
            if (hit) {
                const int close = i + hit->tokens - 1;
                if (Tok(i + 1) != "(" || Tok(close) != ")") break;
                const std::string_view value = Tok(i + 2);
                switch (hit->field) {
                    case kNone: break;
                    case kColour:
                        material.r = ParseReal(Tok(i + 2));
                        material.g = ParseReal(Tok(i + 3));
                        material.b = ParseReal(Tok(i + 4));
                        material.a = ParseReal(Tok(i + 5));
                        break;
                    case kDiffuse: material.diffuse = ParseReal(value); break;
                    case kAmbient: material.ambient = ParseReal(value); break;
                    case kSpecular: material.specular = ParseReal(value); break;
                    case kEmissive: material.emissive = ParseReal(value); break;
                    case kPower: material.power = ParseReal(value); break;
                    case kTexture:
                        material.texture = std::string(value);
                        LoadTextureImage(material, scene_);
                        CreateDeviceTexture(material, scene_);
                        break;
                    case kAlpha: material.alphaPlane = std::string(value); break;
                    case kBump: material.bump = std::string(value); break;
                }
                i = close + 1;
            } else if (Tok(i + 1) == "(") {
                int j = i + 2;
                while (j < c && Tok(j) != ")") ++j;
                i = j + 1;
            } else {
                break;
            }
        }
        material.id = scene_.materialIdCounter++;
        scene_.materials.push_back(std::move(material));
    }
}

int LoaderMQO::ReadObjectChunk(CModel& model) {
    for (;;) {
        const int c = NextLine();
        if (c == 0) continue;
        const std::string_view key = Tok(0);
        if (key == "}") return 1;
        if (c >= 2 && IEq(key, "facet")) {
            model.smoothAngle = ParseReal(Tok(1));
        } else if (c >= 2 && IEq(key, "mirror_axis")) {
            model.mirrorAxis = ParseInt(Tok(1));
        } else if (c >= 3 && IEq(key, "vertex")) {
            if (Tok(c - 1) != "{") return 0;
            if (!ReadVertexChunk(model, ParseInt(Tok(1)))) return 0;
        } else if (c >= 2 && IEq(key, "BVertex") && Tok(c - 1) == "{") {
            if (!ReadBVertexChunk(model)) return 0;
        } else if (c >= 2 && IEq(key, "face")) {
            if (Tok(c - 1) != "{") return 0;
            if (!ReadFaceChunk(model, ParseInt(Tok(1)))) return 0;
        } else {
            SkipChunk(c);
        }
    }
}

int LoaderMQO::ReadVertexChunk(CModel& model, int hint) {
    // The shortest vertex line, "0 0 0" and a line feed, takes 6 bytes.
    model.vertices.reserve(model.vertices.size() + Hint(hint, 6));
    std::string_view line;
    for (;;) {
        if (!tokenizer_->NextLine(line)) throw MqoFailure{kMqoEndOfFile};
        if (quickLines) {
            // Three numbers with blanks between them; what follows the third is not read.
            QuickLine r{line.data(), line.data() + line.size()};
            float xyz[3];
            r.SkipBlanks();
            if (r.Real(xyz[0]) && (r.SkipBlanks(), r.Real(xyz[1])) && (r.SkipBlanks(), r.Real(xyz[2]))) {
                model.vertices.emplace_back(xyz[0], xyz[1], xyz[2]);
                continue;
            }
        }
        const int c = tokenizer_->SplitLine();
        if (c >= 1 && Tok(0) == "}") return 1;
        if (c >= 3) model.vertices.emplace_back(ParseReal(Tok(0)), ParseReal(Tok(1)), ParseReal(Tok(2)));
    }
}

// Vertices stored as raw little-endian float triples: "Vector N [bytes]" and then the bytes.
int LoaderMQO::ReadBVertexChunk(CModel& model) {
    for (;;) {
        const int c = NextLine();
        if (c == 0) continue;
        if (Tok(0) == "}") return 1;
        const bool block = c >= 3 && Tok(c - 3) == "[" && Tok(c - 1) == "]";
        if (block && IEq(Tok(0), "Vector")) {
            const int bytes = ParseInt(Tok(c - 2));
            if (bytes < 0 || bytes % 12 != 0 || bytes > tokenizer_->Remaining()) throw MqoFailure{kMqoSyntaxError};
            const size_t count = static_cast<size_t>(bytes) / 12;
            model.vertices.reserve(model.vertices.size() + count);
            unsigned char raw[12 * 256];
            for (size_t done = 0; done < count;) {
                const size_t take = std::min<size_t>(count - done, 256);
                if (!tokenizer_->ReadBytes(raw, take * 12)) throw MqoFailure{kMqoSyntaxError};
                for (size_t k = 0; k < take; ++k) {
                    float xyz[3];
                    for (int a = 0; a < 3; ++a) {
                        const unsigned char* b = raw + k * 12 + a * 4;
                        const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                              uint32_t(b[3]) << 24;
                        xyz[a] = std::bit_cast<float>(bits);
                    }
                    model.vertices.emplace_back(xyz[0], xyz[1], xyz[2]);
                }
                done += take;
            }
        } else {
            SkipChunk(c);  // nested chunks and other binary blocks
        }
    }
}

// "n V(i ...) [M(m)] [UV(u v ...)]" in the plain form, 3 <= n <= 64; false, with nothing
// appended, for any other line.
bool LoaderMQO::QuickFaceLine(std::string_view line, CModel& model) {
    QuickLine r{line.data(), line.data() + line.size()};
    int n = 0;
    r.SkipBlanks();
    if (!r.Unsigned(n) || n < 3 || n > 64) return false;
    r.SkipBlanks();
    if (!r.TakeWord("V")) return false;
    r.SkipBlanks();
    if (!r.Take('(')) return false;
    int indices[64];
    for (int k = 0; k < n; ++k) {
        r.SkipBlanks();
        if (!r.Unsigned(indices[k])) return false;
    }
    r.SkipBlanks();
    if (!r.Take(')')) return false;

    int material = materialOffset;
    r.SkipBlanks();
    if (r.TakeWord("M")) {
        int m = 0;
        r.SkipBlanks();
        if (!r.Take('(')) return false;
        r.SkipBlanks();
        if (!r.Unsigned(m)) return false;
        r.SkipBlanks();
        if (!r.Take(')')) return false;
        material = SaturatingAdd(m, materialOffset);
        r.SkipBlanks();
    }
    float uv[128];
    bool withUV = false;
    if (r.TakeWord("UV")) {
        r.SkipBlanks();
        if (!r.Take('(')) return false;
        for (int k = 0; k < 2 * n; ++k) {
            r.SkipBlanks();
            if (!r.Real(uv[k])) return false;
        }
        r.SkipBlanks();
        if (!r.Take(')')) return false;
        withUV = true;
    }
    // Whatever follows is ignored, as it is on the token way.

    CFace& face = model.faces.emplace_back();
    face.material = material;
    face.indices.assign(indices, indices + n);
    for (int k = 0; k < n; ++k) {
        minIndex_ = std::min(minIndex_, indices[k]);
        maxIndex_ = std::max(maxIndex_, indices[k]);
    }
    if (n != 3 && n != 4) ++otherFaces_;
    if (withUV)  // appended one by one: resizing first would clear them out of line
        for (int k = 0; k < n; ++k) face.uvs.push_back(CUV{uv[2 * k], uv[2 * k + 1]});
    return true;
}

int LoaderMQO::ReadFaceChunk(CModel& model, int hint) {
    // The shortest face line, "3 V(0 1 2)" and a line feed, takes 11 bytes.
    model.faces.reserve(model.faces.size() + Hint(hint, 11));
    const AsciiFileString& tk = *tokenizer_;
    std::string_view line;
    for (;;) {
        if (!tokenizer_->NextLine(line)) throw MqoFailure{kMqoEndOfFile};
        if (quickLines && QuickFaceLine(line, model)) continue;
        const int c = tokenizer_->SplitLine();
        if (c == 0) continue;
        if (tk.Token(0) == "}") return 1;
        const int n = ParseInt(tk.Token(0));
        if (!IEq(tk.Token(1), "V") || int64_t(c) < int64_t(n) + 4) return 0;
        // From here n + 4 <= c, so every position below fits in an int. A negative n lands on
        // a token that is not ")" and drops the line.
        if (tk.Token(2) != "(" || tk.Token(n + 3) != ")") continue;

        CFace& face = model.faces.emplace_back();
        // Every corner is kept: a polygon of more than four is split into triangles when
        // the object is finished.
        face.indices.resize(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            const int index = ParseInt(tk.Token(3 + k));
            face.indices[static_cast<size_t>(k)] = index;
            minIndex_ = std::min(minIndex_, index);
            maxIndex_ = std::max(maxIndex_, index);
        }
        if (n != 3 && n != 4) ++otherFaces_;
        int j = n + 4;
        face.material = materialOffset;
        if (IEq(tk.Token(j), "M") && c >= j + 4) {
            if (tk.Token(j + 1) != "(" || tk.Token(j + 3) != ")") {
                model.faces.pop_back();
                continue;
            }
            face.material = SaturatingAdd(ParseInt(tk.Token(j + 2)), materialOffset);
            j += 4;
        }
        if (IEq(tk.Token(j), "UV") && int64_t(c) >= int64_t(j) + 2 * int64_t(n) + 3) {
            if (tk.Token(j + 1) != "(" || tk.Token(j + 2 * n + 2) != ")") {
                model.faces.pop_back();
                continue;
            }
            face.uvs.resize(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k)
                face.uvs[static_cast<size_t>(k)] = CUV{ParseReal(tk.Token(j + 2 + 2 * k)), ParseReal(tk.Token(j + 3 + 2 * k))};
        }
    }
}

void LoaderMQO::SkipChunk(int count) {
    if (count < 1) return;
    auto isBlock = [this](int c) { return c >= 3 && Tok(c - 3) == "[" && Tok(c - 1) == "]"; };
    if (Tok(count - 1) == "{") {
        int depth = 1;
        while (depth > 0) {
            const int c = NextLine();
            if (c == 0) continue;
            const std::string_view last = Tok(c - 1);
            if (last == "{")
                ++depth;
            else if (last == "}")
                --depth;
            else if (isBlock(c))
                SkipBinaryBlock(Tok(c - 2));
        }
    } else if (isBlock(count)) {
        SkipBinaryBlock(Tok(count - 2));
    }
}

void LoaderMQO::SkipBinaryBlock(std::string_view byteCount) {
    // A negative count would move backwards (and could loop for ever); a count past the end
    // of the file cannot be honoured. Both fail the import.
    if (!tokenizer_->SkipBytes(ParseInt(byteCount))) throw MqoFailure{kMqoSyntaxError};
}

CFace LoaderMQO::MakeMirroredFace(const CFace& face, int offset) {
    CFace mirrored;
    mirrored.material = face.material;
    mirrored.indices.assign(face.indices.rbegin(), face.indices.rend());
    for (int& index : mirrored.indices) index += offset;
    mirrored.uvs.assign(face.uvs.rbegin(), face.uvs.rend());
    return mirrored;
}

// Keeps triangles and quads, splits larger polygons into triangles and, when `finishing`,
// lets two-corner faces (lines) move the pivot. A face with a corner outside the vertex list
// is dropped: the file is broken there, and a face that cannot be drawn or exported as read
// is better lost than guessed at (clamping would invent geometry).
void LoaderMQO::RebuildFaces(CModel& model, bool finishing) {
    std::vector<CFace>& faces = model.faces;
    const size_t vertexCount = model.vertices.size();
    size_t kept = 0;
    bool split = false;
    for (CFace& face : faces) {
        bool valid = true;
        for (int index : face.indices) valid &= index >= 0 && static_cast<size_t>(index) < vertexCount;
        if (!valid) {
            face.indices.clear();  // treated as a face without corners below
            continue;
        }
        const size_t n = face.indices.size();
        if (n == 2 && finishing)
            model.pivot = model.vertices[static_cast<size_t>(face.indices[0])];
        else if (n == 3 || n == 4)
            ++kept;
        else if (n > 4 && finishing) {
            kept += n - 2;
            split = true;
        }
    }
    auto keep = [](const CFace& face) { return face.indices.size() == 3 || face.indices.size() == 4; };
    if (!split) {
        // Most objects: compact in place, no second face list.
        faces.erase(std::remove_if(faces.begin(), faces.end(), [&](const CFace& f) { return !keep(f); }), faces.end());
        return;
    }
    std::vector<CFace> rebuilt;
    const int axes = model.mirrorAxis;
    const int copies = (axes >= 1 && axes <= 7) ? (1 << std::popcount(static_cast<unsigned>(axes))) : 1;
    rebuilt.reserve(kept * static_cast<size_t>(copies));
    for (CFace& face : faces) {
        const size_t n = face.indices.size();
        if (n == 3 || n == 4) {
            rebuilt.push_back(std::move(face));
        } else if (n > 4) {
            triangles_.clear();
            clipper_.Triangulate(model.vertices, face, triangles_);
            for (const auto& t : triangles_) {
                CFace& tri = rebuilt.emplace_back();
                tri.material = face.material;
                for (int corner : t) tri.indices.push_back(face.indices[static_cast<size_t>(corner)]);
                if (!face.uvs.empty())
                    for (int corner : t) tri.uvs.push_back(face.UVAt(static_cast<size_t>(corner)));
            }
        }
    }
    faces = std::move(rebuilt);
}

bool LoaderMQO::FinishObject(CModel& model) {
    const bool allValid = otherFaces_ == 0 && (model.faces.empty() || (minIndex_ >= 0 && static_cast<size_t>(maxIndex_) < model.vertices.size()));
    if (!allValid) RebuildFaces(model, true);

    const int axes = model.mirrorAxis;
    if (axes >= 1 && axes <= 7) {
        const int passes = std::popcount(static_cast<unsigned>(axes));
        // Indices are ints: an object too large to mirror into that range is left as read.
        if (model.vertices.size() <= (static_cast<size_t>(INT_MAX) >> passes)) {
            model.vertices.reserve(model.vertices.size() << passes);
            model.faces.reserve(model.faces.size() << passes);
            for (int bit = 0; bit < 3; ++bit) {
                if (!(axes & (1 << bit))) continue;
                const size_t v = model.vertices.size();
                for (size_t k = 0; k < v; ++k) {
                    CVector p = model.vertices[k];
                    if (bit == 0) p.x = -p.x;
                    if (bit == 1) p.y = -p.y;
                    if (bit == 2) p.z = -p.z;
                    model.vertices.push_back(p);
                }
                const size_t f = model.faces.size();
                for (size_t k = 0; k < f; ++k)
                    model.faces.push_back(MakeMirroredFace(model.faces[k], static_cast<int>(v)));
            }
        }
    }
    return !model.faces.empty();
}

}  // namespace

bool ImportMQO(CQuorvane& scene, const std::string& path, int* resultCode) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (resultCode) *resultCode = kMqoCannotOpen;
        return false;
    }
    // The tokenizer buffers on its own; a second buffer in the stream would only copy.
    std::setvbuf(file, nullptr, _IONBF, 0);

    // Relative texture names are resolved against the model's folder.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        if (chdir(folder.c_str()) != 0) {
            // Textures are then looked for where we are; the model itself is already open.
        }
    }

    int code;
    {
        LoaderMQO loader(scene, std::make_unique<AsciiFileString>(file));
        loader.parentIndex = kNoModel;
        // The tests read every file both ways and compare; nothing else sets this.
        loader.quickLines = std::getenv("DARUDU_MQO_TOKENS_ONLY") == nullptr;
        for (size_t i = 0; i < scene.materials.size(); ++i) scene.materials[i].id = static_cast<int>(i);
        loader.materialOffset = static_cast<int>(std::min<size_t>(scene.materials.size(), INT_MAX));
        code = loader.LoadDocument();
    }
    std::fclose(file);

    FinishModelImport(scene);
    if (resultCode) *resultCode = code;
    return code == kMqoOk;
}

void FinishModelImport(CQuorvane& scene) {
    if (scene.materials.empty()) {
        CMaterial fallback;
        fallback.id = 0;
        scene.materials.push_back(std::move(fallback));
        ++scene.materialIdCounter;
    }
    for (CMaterial& material : scene.materials) material.DeriveLighting();
    for (CModel& model : scene.models) model.ComputeBounds();
    if (scene.device)
        for (CModel& model : scene.models) model.vertexBuffer = scene.device->BuildModelBuffer(model);
    scene.MakeNamesUnique();
}
