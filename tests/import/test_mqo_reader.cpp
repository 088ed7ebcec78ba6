// The Metasequoia reader: line splitting, header checks, material and face lines, polygons of
// more than four corners, mirroring, skipped chunks and binary blocks, broken files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import/LoaderMQO.h"
#include "import/Tokenizer.h"
#include "scene/Host.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace fs = std::filesystem;

namespace {

const char kHeader[] = "Metasequoia Document\r\nFormat Text Ver 1.1\r\n";

std::vector<std::string> Tokens(const StringSeparator& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.emplace_back(s.Token(i));
    return out;
}

using Strings = std::vector<std::string>;

class RecordingHost : public CHost {
public:
    void ShowMessage(int stringId, const std::string&) override { messages.push_back(stringId); }
    std::string ProgramFolder() override { return "/nonexistent-program-folder/"; }
    std::vector<int> messages;
};

class CountingDevice : public CRenderDevice {
public:
    std::shared_ptr<RenderResource> CreateTexture(int, int, const uint32_t*) override {
        return std::make_shared<RenderResource>();
    }
    std::shared_ptr<RenderResource> BuildModelBuffer(CModel& model) override {
        built.push_back(model.name);
        return std::make_shared<RenderResource>();
    }
    std::vector<std::string> built;
};

// Every test gets its own folder; the import moves the working folder into it, so the
// original one is put back afterwards.
class MqoReader : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() / ("darudu_mqo_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        scene.host = &host;
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }

    fs::path Write(const std::string& bytes, const std::string& name = "model.mqo") {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    int Import(const std::string& bytes, const std::string& name = "model.mqo") {
        int code = 12345;
        const bool ok = ImportMQO(scene, Write(bytes, name).string(), &code);
        EXPECT_EQ(ok, code == kMqoOk);
        return code;
    }
    // A file holding one object with the given vertex lines and face lines.
    static std::string Object(const std::string& vertices, const std::string& faces, const std::string& extra = "",
                              const std::string& name = "obj") {
        return std::string(kHeader) + "Object \"" + name + "\" {\r\n" + extra + "\tvertex 0 {\r\n" + vertices +
               "\t}\r\n\tface 0 {\r\n" + faces + "\t}\r\n}\r\nEof\r\n";
    }
    static std::string Square() { return "0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n"; }

    fs::path saved_;
    fs::path dir_;
    RecordingHost host;
    CQuorvane scene;
};

// What every reader result must hold, however broken the file: faces are triangles or
// quads whose corners are vertices of their own model.
void ExpectDrawable(const CQuorvane& scene) {
    for (const CModel& m : scene.models)
        for (const CFace& f : m.faces) {
            ASSERT_TRUE(f.indices.size() == 3 || f.indices.size() == 4) << m.name;
            for (int i : f.indices) ASSERT_TRUE(i >= 0 && static_cast<size_t>(i) < m.vertices.size()) << m.name;
            ASSERT_TRUE(f.uvs.empty() || f.uvs.size() == f.indices.size()) << m.name;
        }
}

// ---------------------------------------------------------------------------------------
// Line splitting

TEST(MqoTokenizer, SplitsLines) {
    struct Case {
        const char* line;
        Strings tokens;
    };
    const Case cases[] = {
        {"3 V(0 1 2) M(0) UV(0.0 0.0 1.0 0.0 1.0 1.0)",
         {"3", "V", "(", "0", "1", "2", ")", "M", "(", "0", ")", "UV", "(", "0.0", "0.0", "1.0", "0.0", "1.0", "1.0", ")"}},
        {"\t\"my mat\" col(1 1 1 1) tex(\"wood grain.png\")\r\n",
         {"my mat", "col", "(", "1", "1", "1", "1", ")", "tex", "(", "wood grain.png", ")"}},
        // The ten special characters stand alone; inside quotes they are plain bytes.
        {"a=b;c:d,e[1]{}", {"a", "=", "b", ";", "c", ":", "d", ",", "e", "[", "1", "]", "{", "}"}},
        {"\"(x) [y]; {z}\"", {"(x) [y]; {z}"}},
        // Runs of blanks give no empty tokens; two quotes give one.
        {"  a \t\t b   ", {"a", "b"}},
        {"x \"\" y", {"x", "", "y"}},
        {"ab\"cd\"ef", {"ab", "cd", "ef"}},
        // CR, LF and NUL end the line, inside quotes too.
        {"a b\r\nc d", {"a", "b"}},
        {"\"open quote\nrest", {"open quote"}},
        {"\"\"\n", {""}},
        {"", {}},
        {"\r\n", {}},
        // CP932: a lead byte carries its trail byte, even when that byte is '{', '[', '\' or a
        // quote, so Shift-JIS names never split.
        {"Object \"\x96\x7B\" {", {"Object", "\x96\x7B", "{"}},
        {"Object \x96\x7B\x81\x5B {", {"Object", "\x96\x7B\x81\x5B", "{"}},
        {"tex(\"C:\\\x83\x5C\\a.png\")", {"tex", "(", "C:\\\x83\x5C\\a.png", ")"}},
        {"\x81\"x y", {"\x81\"x", "y"}},
        {"name\x81", {"name\x81"}},
        // Half-width katakana are single bytes, not lead bytes.
        {"\xB1(\xB2)", {"\xB1", "(", "\xB2", ")"}},
    };
    StringSeparator s;
    for (const Case& c : cases) {
        const int n = s.Separate(c.line);
        EXPECT_EQ(n, static_cast<int>(c.tokens.size())) << c.line;
        EXPECT_EQ(Tokens(s), c.tokens) << c.line;
        EXPECT_EQ(s.Token(n), "") << "probing past the last token is harmless";
        EXPECT_EQ(s.Token(-1), "");
    }
    // A NUL inside the text ends the line.
    EXPECT_EQ(s.Separate(std::string_view("a \0 b", 5)), 1);
}

// The splitting rules written out byte by byte, as plainly as they can be said.
Strings ReferenceSplit(std::string_view line) {
    Strings out;
    std::string buffer;
    bool inQuote = false;
    auto emitIfAny = [&] {
        if (!buffer.empty()) out.push_back(buffer);
        buffer.clear();
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        if (IsLeadByte(b)) {
            buffer += static_cast<char>(b);
            if (i + 1 < line.size() && line[i + 1] != '\0') buffer += line[++i];
        } else if (b == 0 || b == '\r' || b == '\n') {
            break;
        } else if (b == ' ' || b == '\t') {
            if (inQuote)
                buffer += static_cast<char>(b);
            else
                emitIfAny();
        } else if (b == '"') {
            if (inQuote) {
                out.push_back(buffer);
                buffer.clear();
            } else {
                emitIfAny();
            }
            inQuote = !inQuote;
        } else if (b < 128 && StringSeparator::IsSpecial(b) && !inQuote) {
            emitIfAny();
            out.emplace_back(1, static_cast<char>(b));
        } else {
            buffer += static_cast<char>(b);
        }
    }
    emitIfAny();
    return out;
}

TEST(MqoTokenizer, RandomLinesFollowTheRules) {
    const std::string alphabet = std::string("a1.-e ") + " \t\"(){}[],:;=\r\n" + std::string(1, '\0') +
                                 "\x81\x96\x5C\x7B\xB1\xE0\xFC\xFD\x80\xFF";
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    StringSeparator s;
    for (int round = 0; round < 20000; ++round) {
        std::string line(next(90), ' ');
        for (char& c : line) c = alphabet[next(static_cast<uint32_t>(alphabet.size()))];
        s.Separate(line);
        ASSERT_EQ(Tokens(s), ReferenceSplit(line)) << "round " << round;
    }
}

std::FILE* OpenBytes(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

TEST(MqoTokenizer, AsciiFileStringSplitsLongLines) {
    // 20,000 bytes without a line feed arrive as lines of 8,190, 8,190 and the rest; a line
    // of exactly 8,190 bytes with its line feed is one line, one byte more makes two.
    const std::string text = std::string(20000, 'a') + "\n" + std::string(8189, 'b') + "\n" +
                             std::string(8190, 'c') + "\n" + "last line";
    std::FILE* f = OpenBytes(text);
    AsciiFileString t(f, 4096);  // a buffer smaller than the file, so lines straddle refills
    std::vector<std::pair<int, size_t>> lines;
    for (int c; (c = t.ReadLine()) >= 0;) lines.emplace_back(c, c ? t.Token(0).size() : 0);
    const std::vector<std::pair<int, size_t>> expected = {{1, 8190}, {1, 8190}, {1, 3620}, {1, 8189},
                                                          {1, 8190}, {0, 0},    {2, 4}};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(t.ReadLine(), -1);
    EXPECT_EQ(t.Count(), -1);
    std::fclose(f);
}

TEST(MqoTokenizer, AsciiFileStringBinaryBlocks) {
    // Blocks larger than the tokenizer's buffer, full of line ends, braces and NULs.
    std::string big1, big2;
    for (int i = 0; i < 20000; ++i) {
        big1.push_back("\n\r}{\0x"[i % 6]);
        big2.push_back(static_cast<char>(i * 7));
    }
    const std::string text = "skip [ 20000 ]\n" + big1 + "take\n" + big2 + "end\n";
    std::FILE* f = OpenBytes(text);
    AsciiFileString t(f, 1);  // the smallest buffer it allows
    EXPECT_EQ(t.ReadLine(), 4);
    EXPECT_EQ(t.Remaining(), static_cast<int64_t>(text.size()) - 15);
    EXPECT_TRUE(t.SkipBytes(20000));
    EXPECT_EQ(t.ReadLine(), 1);
    EXPECT_EQ(t.Token(0), "take");
    std::string raw(20000, ' ');
    EXPECT_TRUE(t.ReadBytes(raw.data(), raw.size()));
    EXPECT_EQ(raw, big2);
    EXPECT_EQ(t.Remaining(), 4);
    EXPECT_FALSE(t.SkipBytes(-1));
    EXPECT_FALSE(t.SkipBytes(5)) << "only 4 bytes are left";
    EXPECT_FALSE(t.ReadBytes(raw.data(), 5));
    EXPECT_EQ(t.ReadLine(), 1) << "a refused skip leaves the position alone";
    EXPECT_EQ(t.Token(0), "end");
    EXPECT_EQ(t.ReadLine(), -1);
    std::fclose(f);
}

TEST(MqoTokenizer, FileStringSeparatorLineEnds) {
    std::FILE* f = OpenBytes("a b\rc\r\nd\n\ne \x81\nf\x81");
    FileStringSeparator t(f);
    std::vector<Strings> lines;
    for (int c; (c = t.ReadLine()) >= 0;) lines.push_back(Tokens(t));
    // CR, CR LF and LF each end one line; the lead byte takes the LF after it with it.
    const std::vector<Strings> expected = {{"a", "b"}, {"c"}, {"d"}, {}, {"e", "\x81\nf\x81"}};
    EXPECT_EQ(lines, expected);
    std::fclose(f);
}

// ---------------------------------------------------------------------------------------
// Header

TEST_F(MqoReader, HeaderChecks) {
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"", kMqoNotMetasequoia},
        {"\r\nMetasequoia Document\r\nFormat Text Ver 1.0\r\n", kMqoNotMetasequoia},
        {"Metasequoia\r\nFormat Text Ver 1.0\r\n", kMqoNotMetasequoia},
        {"Metasequoia Model\r\nFormat Text Ver 1.0\r\n", kMqoNotMetasequoia},
        {"Metasequoia Document\r\n", kMqoUnsupportedFormat},
        {"Metasequoia Document\r\n\r\nFormat Text Ver 1.0\r\n", kMqoUnsupportedFormat},
        {"Metasequoia Document\r\nFormat Text Ver 1.2\r\n", kMqoUnsupportedFormat},
        {"Metasequoia Document\r\nFormat Text Ver 2\r\n", kMqoUnsupportedFormat},
        {"Metasequoia Document\r\nFormat Binary Ver 1.0\r\n", kMqoUnsupportedFormat},
        {"Metasequoia Document\r\nFormat Text Ver\r\n", kMqoUnsupportedFormat},
        {"Metasequoia Document\nFormat Text Ver 1.0\n", kMqoOk},
        {"metasequoia DOCUMENT\nformat text ver 1.10\nEof\n", kMqoOk},
        {"Metasequoia Document\r\nFormat Text Ver 1.1 extra\r\nEof", kMqoOk},
    };
    for (const Case& c : cases) {
        CQuorvane fresh;
        fresh.host = &host;
        int code = 0;
        ImportMQO(fresh, Write(c.text).string(), &code);
        EXPECT_EQ(code, c.code) << c.text;
        // Whatever the header, the scene ends with exactly the default material.
        ASSERT_EQ(fresh.materials.size(), 1u) << c.text;
        EXPECT_EQ(fresh.materials[0].name, "NoMaterial");
        EXPECT_EQ(fresh.materials[0].id, 0);
        EXPECT_EQ(fresh.materialIdCounter, 1);
        EXPECT_TRUE(fresh.models.empty());
    }
}

TEST_F(MqoReader, MissingFileLeavesSceneUntouched) {
    int code = 0;
    EXPECT_FALSE(ImportMQO(scene, (dir_ / "absent.mqo").string(), &code));
    EXPECT_EQ(code, kMqoCannotOpen);
    EXPECT_TRUE(scene.materials.empty());
    EXPECT_EQ(fs::current_path(), saved_);
}

// ---------------------------------------------------------------------------------------
// Materials

TEST_F(MqoReader, MaterialAttributes) {
    const std::string text = std::string(kHeader) +
                             "Material 99 {\r\n"
                             // An attribute the reader does not know sits between shader and col.
                             "\t\"all of it\" shader(3) vcol(1) col(0.1 0.2 0.3 0.4) dif(0.5) amb(0.6) emi(0.7) "
                             "spc(0.8) power(9) aplane(\"alpha map.png\") bump(\"b.png\") uid(4) dbls(1)\r\n"
                             "\r\n"
                             // col without its ")" abandons the line: default colour, dif unread.
                             "\t\"no close\" col(1 0 0 1 dif(0.25)\r\n"
                             // A bare unknown word abandons the rest of the line too.
                             "\t\"bare\" reflect dif(0.25)\r\n"
                             // A known keyword with too few tokens left is skipped like an unknown one.
                             "\t\"short\" dif(0.5\r\n"
                             "\t\"shortcol\" col(0.5 0.5 0.5) dif(0.125)\r\n"
                             "\t\"CaSe\" COL(0 0 1 1) Dif(0.25) POWER(+2.5e1)\r\n"
                             "\tnoquotes unknown(1 2 3) emi(1)\r\n"
                             "}\r\n";
    ASSERT_EQ(Import(text), kMqoOk);
    ASSERT_EQ(scene.materials.size(), 7u);
    const CMaterial& a = scene.materials[0];
    EXPECT_EQ(a.name, "all of it");
    EXPECT_FLOAT_EQ(a.r, 0.1f);
    EXPECT_FLOAT_EQ(a.g, 0.2f);
    EXPECT_FLOAT_EQ(a.b, 0.3f);
    EXPECT_FLOAT_EQ(a.a, 0.4f);
    EXPECT_FLOAT_EQ(a.diffuse, 0.5f);
    EXPECT_FLOAT_EQ(a.ambient, 0.6f);
    EXPECT_FLOAT_EQ(a.emissive, 0.7f);
    EXPECT_FLOAT_EQ(a.specular, 0.8f);
    EXPECT_FLOAT_EQ(a.power, 9.0f);
    EXPECT_EQ(a.alphaPlane, "alpha map.png");
    EXPECT_EQ(a.bump, "b.png");
    EXPECT_EQ(a.texture, "");
    // The lighting record is derived after the import.
    EXPECT_FLOAT_EQ(a.d3dMaterial.diffuse[0], 0.1f * 0.5f);

    const CMaterial& noClose = scene.materials[1];
    EXPECT_EQ(noClose.name, "no close");
    EXPECT_FLOAT_EQ(noClose.r, 0.8f);
    EXPECT_FLOAT_EQ(noClose.diffuse, 1.0f);
    EXPECT_FLOAT_EQ(scene.materials[2].diffuse, 1.0f);
    EXPECT_FLOAT_EQ(scene.materials[3].diffuse, 1.0f);
    // col(0.5 0.5 0.5) has enough tokens for the col form only because dif follows, so its
    // ")" is in the wrong place and the line is abandoned.
    EXPECT_FLOAT_EQ(scene.materials[4].r, 0.8f);
    EXPECT_FLOAT_EQ(scene.materials[4].diffuse, 1.0f);
    const CMaterial& kase = scene.materials[5];
    EXPECT_FLOAT_EQ(kase.b, 1.0f);
    EXPECT_FLOAT_EQ(kase.r, 0.0f);
    EXPECT_FLOAT_EQ(kase.diffuse, 0.25f);
    EXPECT_FLOAT_EQ(kase.power, 25.0f);
    EXPECT_EQ(scene.materials[6].name, "noquotes");
    EXPECT_FLOAT_EQ(scene.materials[6].emissive, 1.0f);
    for (size_t i = 0; i < scene.materials.size(); ++i) EXPECT_EQ(scene.materials[i].id, static_cast<int>(i));
    EXPECT_EQ(scene.materialIdCounter, 7);
}

TEST_F(MqoReader, MaterialsAppendAfterExistingOnes) {
    for (int i = 0; i < 3; ++i) {
        scene.materials.emplace_back();
        scene.materials.back().name = "old" + std::to_string(i);
        scene.materials.back().id = 40 + i;
    }
    scene.materialIdCounter = 43;
    const std::string text = std::string(kHeader) + "Material 2 {\r\n\"new0\"\r\n\"new1\"\r\n}\r\n" +
                             Object(Square(), "4 V(0 1 2 3)\r\n4 V(0 1 2 3) M(1)\r\n3 V(0 1 2) M(-5)\r\n3 V(0 1 2) M(+7)\r\n")
                                 .substr(sizeof(kHeader) - 1);
    ASSERT_EQ(Import(text), kMqoOk);
    ASSERT_EQ(scene.materials.size(), 5u);
    // The old ones are renumbered by position; new ones take the counter.
    EXPECT_EQ(scene.materials[0].id, 0);
    EXPECT_EQ(scene.materials[2].id, 2);
    EXPECT_EQ(scene.materials[3].name, "new0");
    EXPECT_EQ(scene.materials[3].id, 43);
    EXPECT_EQ(scene.materials[4].id, 44);
    ASSERT_EQ(scene.models.size(), 1u);
    const auto& faces = scene.models[0].faces;
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_EQ(faces[0].material, 3);
    EXPECT_EQ(faces[1].material, 4);
    // Material numbers outside the list are kept as read: such faces are simply not drawn.
    EXPECT_EQ(faces[2].material, -2);
    EXPECT_EQ(faces[3].material, 10);
}

TEST_F(MqoReader, LongMaterialLineArrivesAsTwoLines) {
    // The second half of a line longer than 8,190 bytes is read as a line of its own, so it
    // makes a material of its own.
    const std::string text = std::string(kHeader) + "Material 1 {\r\n\"first\"" + std::string(8200, ' ') +
                             "\"second\" dif(0.5)\r\n}\r\n";
    ASSERT_EQ(Import(text), kMqoOk);
    ASSERT_EQ(scene.materials.size(), 2u);
    EXPECT_EQ(scene.materials[0].name, "first");
    EXPECT_EQ(scene.materials[1].name, "second");
    EXPECT_FLOAT_EQ(scene.materials[1].diffuse, 0.5f);
}

std::string Bmp2x1() {
    // 24-bit, 2 x 1 pixels, one row padded to 8 bytes.
    std::string b = "BM";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
    };
    u32(62), u32(0), u32(54);
    u32(40), u32(2), u32(1), u16(1), u16(24), u32(0), u32(8), u32(2835), u32(2835), u32(0), u32(0);
    b += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
    return b;
}

TEST_F(MqoReader, TexturesAreLoadedFromTheModelsFolder) {
    Write(Bmp2x1(), "sub/skin.bmp");
    const std::string text = std::string(kHeader) +
                             "Material 2 {\r\n\"skin\" tex(\"skin.bmp\")\r\n\"gone\" tex(\"missing.bmp\")\r\n}\r\n";
    ASSERT_EQ(Import(text, "sub/model.mqo"), kMqoOk);
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_ / "sub"));
    ASSERT_EQ(scene.materials.size(), 2u);
    ASSERT_TRUE(scene.materials[0].image);
    EXPECT_EQ(scene.materials[0].image->width, 2);
    EXPECT_EQ(scene.materials[0].texture, "skin.bmp");
    // The missing one is reported, once.
    EXPECT_EQ(host.messages, std::vector<int>{kMsgTextureNotFound});
}

// ---------------------------------------------------------------------------------------
// Objects and faces

TEST_F(MqoReader, ObjectBasics) {
    scene.modelIdCounter = 20;
    const std::string text = std::string(kHeader) + "Object {\r\nvertex 3 {\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n}\r\n" +
                             "face 1 {\r\n3 V(0 1 2)\r\n}\r\n}\r\n" +
                             "Object \"two words\" {\r\n\tfacet 59.5\r\n\tvertex 3 {\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n" +
                             "short line\r\n\t}\r\n\tface 1 {\r\n3 V(0 1 2)\r\n}\r\n}\r\n";
    ASSERT_EQ(Import(text), kMqoOk);
    ASSERT_EQ(scene.models.size(), 2u);
    EXPECT_EQ(scene.models[0].name, "");
    EXPECT_EQ(scene.models[1].name, "two words");
    EXPECT_EQ(scene.models[0].id, 21);
    EXPECT_EQ(scene.models[1].id, 22);
    EXPECT_EQ(scene.modelIdCounter, 22);
    EXPECT_FLOAT_EQ(scene.models[1].smoothAngle, 59.5f);
    EXPECT_EQ(scene.models[1].vertices.size(), 3u) << "a vertex line of fewer than three tokens is ignored";
    for (const CModel& m : scene.models) {
        EXPECT_EQ(m.parentIndex, kNoModel);
        ASSERT_EQ(m.tracks.size(), static_cast<size_t>(scene.animationCount));
        ASSERT_EQ(m.tracks[0].size(), static_cast<size_t>(scene.lastFrame + 1));
        EXPECT_EQ(m.tracks[0][0].key, 1);
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.faces[0].corners.size(), 3u) << "smoothing ran";
        EXPECT_FLOAT_EQ(m.faces[0].normal.z, 1.0f);
    }
    EXPECT_FLOAT_EQ(scene.models[1].boundsMax.x, 1.0f);
}

TEST_F(MqoReader, FaceLineVariants) {
    struct Case {
        const char* line;
        int code;
        int faces;  // faces of the object, -1 when the object is discarded
        std::vector<int> indices;
        std::vector<CUV> uvs;
    };
    const std::vector<CUV> uv3 = {{0.5f, 0.25f}, {1, 0}, {1, 1}};
    const Case cases[] = {
        {"3 V(0 1 2)", kMqoOk, 1, {0, 1, 2}, {}},
        {"4 v(3 2 1 0) m(0) uv(0 0 1 0 1 1 0 1)", kMqoOk, 1, {3, 2, 1, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"3 V(0 1 2) UV(0.5 0.25 1 0 1 1)", kMqoOk, 1, {0, 1, 2}, uv3},
        {"3 V(0 1 2) M(0) UV(0.5 0.25 1 0 1 1) COL(1 2 3)", kMqoOk, 1, {0, 1, 2}, uv3},
        // Too few tokens for the UV list: no UVs, the face stays.
        {"3 V(0 1 2) UV(0 0 1 0 1)", kMqoOk, 1, {0, 1, 2}, {}},
        // An M without room for its value is not an M.
        {"3 V(0 1 2) M(0", kMqoOk, 1, {0, 1, 2}, {}},
        // Brackets in the wrong place drop just that line.
        {"3 V[0 1 2]", kMqoOk, -1, {}, {}},
        {"3 V(0 1 2 3)", kMqoOk, -1, {}, {}},
        {"3 V(0 1 2) M[0]", kMqoOk, -1, {}, {}},
        {"3 V(0 1 2) UV(0 0 1 0 1 1 2)", kMqoOk, -1, {}, {}},
        {"-1 V(0 1 2)", kMqoOk, -1, {}, {}},
        {"0 V()", kMqoOk, -1, {}, {}},
        {"1 V(0)", kMqoOk, -1, {}, {}},
        // A corner beyond the vertex list drops the face (it is not clamped onto another vertex).
        {"3 V(0 1 4)", kMqoOk, -1, {}, {}},
        {"3 V(0 -1 2)", kMqoOk, -1, {}, {}},
        {"3 V(0 1 99999999999)", kMqoOk, -1, {}, {}},
        // Not a face line at all: the whole import fails.
        {"3 V 0 1 2", kMqoSyntaxError, 0, {}, {}},
        {"3 X(0 1 2)", kMqoSyntaxError, 0, {}, {}},
        {"3", kMqoSyntaxError, 0, {}, {}},
        {"2147483647 V(0 1 2)", kMqoSyntaxError, 0, {}, {}},
    };
    for (const Case& c : cases) {
        CQuorvane fresh;
        fresh.host = &host;
        int code = 0;
        ImportMQO(fresh, Write(Object(Square(), std::string(c.line) + "\r\n")).string(), &code);
        EXPECT_EQ(code, c.code) << c.line;
        ExpectDrawable(fresh);
        if (c.faces < 0) {
            EXPECT_TRUE(fresh.models.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(fresh.models.size(), 1u) << c.line;
        if (c.code != kMqoOk) continue;
        ASSERT_EQ(fresh.models[0].faces.size(), static_cast<size_t>(c.faces)) << c.line;
        const CFace& f = fresh.models[0].faces[0];
        EXPECT_EQ(std::vector<int>(f.indices.begin(), f.indices.end()), c.indices) << c.line;
        EXPECT_EQ(std::vector<CUV>(f.uvs.begin(), f.uvs.end()), c.uvs) << c.line;
        EXPECT_EQ(f.material, 0) << c.line;
    }
}

TEST_F(MqoReader, NumberForms) {
    // Numbers are read as far as they go: a sign, digits, a fraction, an exponent; a token
    // without a leading number reads as 0.
    struct Case {
        const char* line;
        CVector expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"+1.5 -2e1 .5", {1.5f, -20.0f, 0.5f}},
        {"1.5abc 0x10 inf", {1.5f, 0, 0}},
        {"nan - e5", {0, 0, 0}},
        {"1e400 -1e400 1e-400", {inf, -inf, 0}},
        {"12345678901234567890 1. -.25", {1.2345679e19f, 1, -0.25f}},
        {"3.4028235e38 1e39 -0", {3.4028235e38f, inf, -0.0f}},
        {"0.1 1.1 0.000001", {0.1f, 1.1f, 0.000001f}},
        {"0.12345678901234567890123 -59.2926 100000000000000000000000.5", {0.12345678901234568f, -59.2926f, 1e23f}},
    };
    std::string vertices;
    for (const Case& c : cases) vertices += std::string(c.line) + "\r\n";
    ASSERT_EQ(Import(Object(vertices, "3 V(+0 1abc 2.9) M(01)\r\n", "\tmirror_axis 0x4\r\n")), kMqoOk);
    ASSERT_EQ(scene.models.size(), 1u);
    const CModel& m = scene.models[0];
    ASSERT_EQ(m.vertices.size(), std::size(cases)) << "mirror_axis 0x4 reads as 0";
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(m.vertices[i], cases[i].expected) << cases[i].line;
        EXPECT_EQ(std::signbit(m.vertices[i].z), std::signbit(cases[i].expected.z)) << cases[i].line;
    }
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(std::vector<int>(m.faces[0].indices.begin(), m.faces[0].indices.end()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m.faces[0].material, 1);
}

TEST_F(MqoReader, DecimalsRoundAsAFullConversionDoes) {
    // Random plain decimals of every length the quick arithmetic handles and beyond it, read
    // both ways, against the C library's conversion to double narrowed to float.
    uint32_t seed = 99;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> numbers;
    std::string vertices;
    for (int i = 0; i < 3 * 6000; ++i) {
        const uint32_t digits = 1 + next(17);
        const uint32_t decimals = next(digits + 1);
        std::string s = next(2) ? "-" : "";
        for (uint32_t d = 0; d < digits; ++d) {
            if (d == digits - decimals && decimals > 0) s += d == 0 ? "0." : ".";
            s += static_cast<char>('0' + next(10));
        }
        numbers.push_back(s);
        vertices += s + (i % 3 == 2 ? "\r\n" : " ");
    }
    for (int way = 0; way < 2; ++way) {
        CQuorvane fresh;
        if (way) setenv("DARUDU_MQO_TOKENS_ONLY", "1", 1);
        int code = 0;
        ImportMQO(fresh, Write(Object(vertices, "3 V(0 1 2)\r\n")).string(), &code);
        unsetenv("DARUDU_MQO_TOKENS_ONLY");
        ASSERT_EQ(code, kMqoOk);
        ASSERT_EQ(fresh.models.size(), 1u);
        const auto& v = fresh.models[0].vertices;
        ASSERT_EQ(v.size() * 3, numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            const float got = i % 3 == 0 ? v[i / 3].x : i % 3 == 1 ? v[i / 3].y : v[i / 3].z;
            const float want = static_cast<float>(std::strtod(numbers[i].c_str(), nullptr));
            ASSERT_EQ(std::memcmp(&got, &want, sizeof(float)), 0) << numbers[i] << (way ? " (tokens)" : " (quick)");
        }
    }
}

TEST_F(MqoReader, TwoCornerFacesMoveThePivot) {
    const std::string verts = Square() + "5 6 7\r\n-1 -2 -3\r\n";
    ASSERT_EQ(Import(Object(verts, "2 V(4 0)\r\n3 V(0 1 2)\r\n2 V(5 1)\r\n2 V(9 0)\r\n")), kMqoOk);
    ASSERT_EQ(scene.models.size(), 1u);
    const CModel& m = scene.models[0];
    ASSERT_EQ(m.faces.size(), 1u);
    // The last valid one wins; one naming a vertex that does not exist moves nothing.
    EXPECT_EQ(m.pivot, CVector(-1, -2, -3));

    CQuorvane lines;
    int code = 0;
    ImportMQO(lines, Write(Object(verts, "2 V(4 0)\r\n2 V(1 2)\r\n"), "lines.mqo").string(), &code);
    EXPECT_EQ(code, kMqoOk);
    EXPECT_TRUE(lines.models.empty()) << "an object of lines only is discarded";
}

// ---------------------------------------------------------------------------------------
// Polygons of more than four corners

double Area2(const CVector& a, const CVector& b, const CVector& c, CVector* normal = nullptr) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    if (normal) *normal = CVector(float(nx), float(ny), float(nz));
    return std::sqrt(nx * nx + ny * ny + nz * nz);
}

struct Polygon {
    const char* what;
    std::vector<CVector> points;
    double area;    // true area of the polygon
    CVector facing; // the side its corners wind around (counter-clockwise seen from there)
};

std::string VertexLines(const std::vector<CVector>& pts) {
    std::string s;
    char buf[128];
    for (const CVector& p : pts) {
        std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\r\n", p.x, p.y, p.z);
        s += buf;
    }
    return s;
}

std::string FaceLine(size_t n, int material, bool withUV, int reverse = 0) {
    std::string s = std::to_string(n) + " V(";
    for (size_t i = 0; i < n; ++i) s += std::to_string(reverse ? n - 1 - i : i) + " ";
    s += ") M(" + std::to_string(material) + ")";
    if (withUV) {
        s += " UV(";
        for (size_t i = 0; i < n; ++i) {
            const size_t k = reverse ? n - 1 - i : i;
            s += std::to_string(k) + " " + std::to_string(k * 10) + " ";
        }
        s += ")";
    }
    return s + "\r\n";
}

TEST_F(MqoReader, LargePolygonsAreSplitIntoCoveringTriangles) {
    std::vector<Polygon> polygons;
    // An L lying in the XZ plane, concave at (1, 0, 1); its corners run counter-clockwise
    // seen from -Y.
    polygons.push_back({"L", {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}}, 3.0, {0, -1, 0}});
    // A comb with three teeth in the XY plane, several reflex corners.
    polygons.push_back({"comb",
                        {{0, 0, 0}, {5, 0, 0}, {5, 2, 0}, {4, 2, 0}, {4, 1, 0}, {3, 1, 0}, {3, 2, 0}, {2, 2, 0},
                         {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
                        5 + 3, {0, 0, 1}});
    // A regular 40-gon standing in the YZ plane.
    {
        Polygon circle{"circle", {}, 0, {1, 0, 0}};
        const int n = 40;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            circle.points.push_back({0, float(std::cos(a)), float(std::sin(a))});
        }
        circle.area = 0.5 * n * std::sin(2 * M_PI / n);
        polygons.push_back(circle);
    }
    // A pentagon with a collinear corner on its bottom edge, tilted out of every plane.
    polygons.push_back({"collinear", {{0, 0, 0}, {1, 0.5f, 0.5f}, {2, 1, 1}, {2, 3, 1}, {0, 2, 0}}, 0, {0, 0, 0}});

    for (const Polygon& poly : polygons) {
        for (int reverse = 0; reverse < 2; ++reverse) {
            CQuorvane fresh;
            fresh.materials.resize(2);
            const size_t n = poly.points.size();
            int code = 0;
            ImportMQO(fresh, Write(Object(VertexLines(poly.points), FaceLine(n, 1, true, reverse))).string(), &code);
            ASSERT_EQ(code, kMqoOk) << poly.what;
            ASSERT_EQ(fresh.models.size(), 1u);
            const CModel& m = fresh.models[0];
            ExpectDrawable(fresh);
            ASSERT_EQ(m.faces.size(), n - 2) << poly.what;
            // Newell normal of the polygon as written.
            double nx = 0, ny = 0, nz = 0;
            for (size_t i = 0; i < n; ++i) {
                const CVector& a = poly.points[reverse ? n - 1 - i : i];
                const CVector& b = poly.points[reverse ? (2 * n - 2 - i) % n : (i + 1) % n];
                nx += (a.y - b.y) * (a.z + b.z);
                ny += (a.z - b.z) * (a.x + b.x);
                nz += (a.x - b.x) * (a.y + b.y);
            }
            const double polyArea = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
            if (poly.area > 0) {
                EXPECT_NEAR(polyArea, poly.area, 1e-4) << poly.what;
                const double side = nx * poly.facing.x + ny * poly.facing.y + nz * poly.facing.z;
                EXPECT_GT(reverse ? -side : side, 0) << poly.what << ": test polygon winds as described";
            }
            double sum = 0;
            for (const CFace& f : m.faces) {
                EXPECT_EQ(f.material, 3) << "M(1) after two materials already in the scene";
                CVector tn;
                const double a2 = Area2(m.vertices[f.indices[0]], m.vertices[f.indices[1]], m.vertices[f.indices[2]], &tn);
                sum += 0.5 * a2;
                // Same winding as the polygon: no triangle faces the other way.
                EXPECT_GE(tn.x * nx + tn.y * ny + tn.z * nz, 0) << poly.what;
                // Each corner keeps the UV it had in the polygon (written as (k, 10 k)).
                ASSERT_EQ(f.uvs.size(), 3u);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_FLOAT_EQ(f.uvs[k].u, float(f.indices[k])) << poly.what;
                    EXPECT_FLOAT_EQ(f.uvs[k].v, float(f.indices[k] * 10)) << poly.what;
                }
            }
            // Triangles that all face one way and add up to the polygon's area cover it
            // without overlap.
            EXPECT_NEAR(sum, polyArea, 1e-4 * polyArea) << poly.what;
        }
    }
}

TEST_F(MqoReader, RandomConcavePolygonsAreCovered) {
    // Star-shaped polygons with random radii are simple but have many reflex corners; all
    // of them go into one object, one face line each.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    std::string vertices, faces;
    std::vector<double> areas;
    int base = 0;
    for (int p = 0; p < 30; ++p) {
        const int n = 5 + static_cast<int>(next() * 40);
        std::vector<CVector> pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            const double r = 0.2 + next();
            pts.push_back({float(r * std::cos(a)), float(r * std::sin(a)), float(p)});
        }
        vertices += VertexLines(pts);
        double twice = 0;
        for (int i = 0; i < n; ++i) {
            const CVector& a = pts[i];
            const CVector& b = pts[(i + 1) % n];
            twice += double(a.x) * b.y - double(b.x) * a.y;
        }
        areas.push_back(0.5 * twice);
        faces += std::to_string(n) + " V(";
        for (int i = 0; i < n; ++i) faces += std::to_string(base + i) + " ";
        faces += ")\r\n";
        base += n;
    }
    ASSERT_EQ(Import(Object(vertices, faces)), kMqoOk);
    ExpectDrawable(scene);
    const CModel& m = scene.models[0];
    std::vector<double> covered(areas.size(), 0.0);
    for (const CFace& f : m.faces) {
        CVector tn;
        const double a2 = Area2(m.vertices[f.indices[0]], m.vertices[f.indices[1]], m.vertices[f.indices[2]], &tn);
        EXPECT_GE(tn.z, 0) << "a triangle turned over";
        covered[static_cast<size_t>(std::lround(m.vertices[f.indices[0]].z))] += 0.5 * a2;
    }
    for (size_t p = 0; p < areas.size(); ++p) EXPECT_NEAR(covered[p], areas[p], 1e-4) << "polygon " << p;
}

TEST_F(MqoReader, DegenerateLargePolygonsStillGiveTriangles) {
    struct Case {
        const char* what;
        std::string vertices;
        std::string face;
        size_t triangles;
    };
    const Case cases[] = {
        {"one point", "0 0 0\r\n", "6 V(0 0 0 0 0 0)\r\n", 4},
        {"a line", "0 0 0\r\n1 1 1\r\n2 2 2\r\n3 3 3\r\n4 4 4\r\n", "5 V(0 1 2 3 4)\r\n", 3},
        {"a bow tie", "0 0 0\r\n2 2 0\r\n2 0 0\r\n0 2 0\r\n1 3 0\r\n", "5 V(0 1 2 3 4)\r\n", 3},
        {"a star", "0 3 0\r\n1 -2 0\r\n-2 1 0\r\n2 1 0\r\n-1 -2 0\r\n", "5 V(0 1 2 3 4)\r\n", 3},
        {"repeated corners", "0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n", "7 V(0 1 1 2 3 3 0)\r\n", 5},
    };
    for (const Case& c : cases) {
        CQuorvane fresh;
        int code = 0;
        ImportMQO(fresh, Write(Object(c.vertices, c.face)).string(), &code);
        ASSERT_EQ(code, kMqoOk) << c.what;
        ExpectDrawable(fresh);
        ASSERT_EQ(fresh.models.size(), 1u) << c.what;
        EXPECT_EQ(fresh.models[0].faces.size(), c.triangles) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Mirroring

std::string CubeVertices() {
    return "-1 -1 -1\r\n1 -1 -1\r\n1 1 -1\r\n-1 1 -1\r\n-1 -1 1\r\n1 -1 1\r\n1 1 1\r\n-1 1 1\r\n";
}
std::string CubeFaces() {
    return "4 V(0 3 2 1) UV(0 0 0 1 1 1 1 0)\r\n4 V(4 5 6 7)\r\n4 V(0 1 5 4)\r\n4 V(2 3 7 6)\r\n"
           "4 V(1 2 6 5)\r\n4 V(0 4 7 3)\r\n";
}

TEST_F(MqoReader, MirrorAxes) {
    struct Case {
        const char* lines;
        size_t vertices, faces;
    };
    const Case cases[] = {
        {"", 8, 6},
        {"\tmirror 1\r\n", 8, 6},  // only the axis bits mirror
        {"\tmirror_axis 1\r\n", 16, 12},
        {"\tmirror 1\r\n\tmirror_axis 4\r\n", 16, 12},
        {"\tmirror_axis 3\r\n", 32, 24},
        {"\tmirror_axis 6\r\n", 32, 24},
        {"\tmirror_axis 7\r\n", 64, 48},
        {"\tmirror_axis 8\r\n", 8, 6},
        {"\tmirror_axis 9\r\n", 8, 6},
        {"\tmirror_axis -1\r\n", 8, 6},
    };
    for (const Case& c : cases) {
        CQuorvane fresh;
        int code = 0;
        ImportMQO(fresh, Write(Object(CubeVertices(), CubeFaces(), c.lines)).string(), &code);
        ASSERT_EQ(code, kMqoOk) << c.lines;
        ASSERT_EQ(fresh.models.size(), 1u);
        EXPECT_EQ(fresh.models[0].vertices.size(), c.vertices) << c.lines;
        EXPECT_EQ(fresh.models[0].faces.size(), c.faces) << c.lines;
        ExpectDrawable(fresh);
    }
}

TEST_F(MqoReader, MirroredCopiesReverseTheWinding) {
    ASSERT_EQ(Import(Object(CubeVertices(), CubeFaces(), "\tmirror_axis 3\r\n")), kMqoOk);
    const CModel& m = scene.models[0];
    ASSERT_EQ(m.vertices.size(), 32u);
    // X pass first: vertices 8..15 are 0..7 with x negated; then Y over all sixteen.
    EXPECT_EQ(m.vertices[8 + 1], CVector(-1, -1, -1));
    EXPECT_EQ(m.vertices[16 + 2], CVector(1, -1, -1));
    EXPECT_EQ(m.vertices[16 + 8 + 6], CVector(-1, -1, 1));
    // Face 6 is face 0 mirrored in X: corners reversed and shifted by 8, UVs reversed.
    const CFace& f0 = m.faces[0];
    const CFace& fx = m.faces[6];
    EXPECT_EQ(std::vector<int>(fx.indices.begin(), fx.indices.end()), (std::vector<int>{9, 10, 11, 8}));
    EXPECT_EQ(std::vector<CUV>(fx.uvs.begin(), fx.uvs.end()),
              (std::vector<CUV>{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    // Face 18 is face 6 mirrored in Y: shifted by 16 and reversed back.
    const CFace& fxy = m.faces[18];
    EXPECT_EQ(std::vector<int>(fxy.indices.begin(), fxy.indices.end()), (std::vector<int>{24, 27, 26, 25}));
    // Mirroring in one plane flips the direction a face looks, so a reversed copy still faces
    // out of the solid: face 0 looks down -Z, and so does its X copy.
    EXPECT_FLOAT_EQ(f0.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(fx.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(m.faces[1].normal.z, 1.0f);
    EXPECT_FLOAT_EQ(m.faces[7].normal.z, 1.0f);
}

// ---------------------------------------------------------------------------------------
// Chunks the reader passes over, and binary blocks

TEST_F(MqoReader, SkipsUnknownChunksAndBinaryBlocks) {
    // 96 raw bytes that look like line ends and braces.
    std::string raw;
    for (int i = 0; i < 96; ++i) raw.push_back("}\r\n{\0\x0A\x0D]"[i % 8]);
    const std::string text = std::string(kHeader) + "Thumbnail 2 2 24 rgb raw {\r\n\tffffff\r\n}\r\n" +
                             "Blob {\r\n\tinner {\r\n\t\tdeeper {\r\n\t\t}\r\n\t\tdata [ 96 ]\r\n" + raw +
                             "\r\n\t\tmore [96]\r\n" + raw + "\t}\r\n}\r\n" + "Loose [ 96 ]\r\n" + raw +
                             "IncludeXml \"x.xml\"\r\n" +
                             Object(Square(), "4 V(0 1 2 3)\r\n",
                                    "\tvertexattr {\r\n\t\tweit {\r\n\t\t\t0 1\r\n\t\t}\r\n\t}\r\n\tWeit 8 [ 8 ]\r\n" +
                                        raw.substr(0, 8) + "\r\n")
                                 .substr(sizeof(kHeader) - 1);
    ASSERT_EQ(Import(text), kMqoOk);
    ASSERT_EQ(scene.models.size(), 1u);
    EXPECT_EQ(scene.models[0].vertices.size(), 4u);
    EXPECT_EQ(scene.models[0].faces.size(), 1u);
}

TEST_F(MqoReader, RefusedBinaryBlocks) {
    const char* cases[] = {
        "Blob [ -12 ]\r\nEof\r\n",         // would move backwards
        "Blob [ 1000 ]\r\nshort\r\n",     // runs past the end
        "Blob {\r\nd [ 99999999999 ]\r\n}\r\n",
    };
    for (const char* c : cases) {
        CQuorvane fresh;
        int code = 0;
        ImportMQO(fresh, Write(std::string(kHeader) + c).string(), &code);
        EXPECT_EQ(code, kMqoSyntaxError) << c;
    }
}

// Vertices stored as raw little-endian floats; the bytes include line ends and braces.
std::string BVertexObject(const std::vector<CVector>& pts, const std::string& count) {
    std::string raw;
    for (const CVector& p : pts)
        for (float f : {p.x, p.y, p.z}) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            for (int i = 0; i < 4; ++i) raw.push_back(static_cast<char>(bits >> (8 * i)));
        }
    return std::string(kHeader) + "Object \"b\" {\r\n\tBVertex " + std::to_string(pts.size()) + " {\r\n\t\tVector " +
           std::to_string(pts.size()) + " [" + count + "]\r\n" + raw + "\r\n\t\tWeit 0 [0]\r\n\t}\r\n" +
           "\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n";
}

TEST_F(MqoReader, BinaryVertices) {
    float odd;
    const uint32_t bits = 0x0D0A7B0A;  // \n { \n \r
    std::memcpy(&odd, &bits, 4);
    const std::vector<CVector> pts = {{1.5f, -2, odd}, {odd, 0, 1e-3f}, {-7, 8.25f, 100}};
    ASSERT_EQ(Import(BVertexObject(pts, "36")), kMqoOk);
    ASSERT_EQ(scene.models.size(), 1u);
    EXPECT_EQ(scene.models[0].vertices, pts);
    EXPECT_EQ(scene.models[0].faces.size(), 1u);

    for (const char* bad : {"35", "4800", "-12"}) {
        CQuorvane fresh;
        int code = 0;
        ImportMQO(fresh, Write(BVertexObject(pts, bad)).string(), &code);
        EXPECT_EQ(code, kMqoSyntaxError) << bad;
        ExpectDrawable(fresh);
    }
}

// ---------------------------------------------------------------------------------------
// Broken files

TEST_F(MqoReader, EndOfFileInsideAnObjectKeepsThePartialModel) {
    const std::string text = std::string(kHeader) + "Material 1 {\r\n\"m\"\r\n}\r\n" +
                             "Object \"done\" {\r\nvertex 3 {\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n}\r\nface 1 {\r\n3 V(0 1 2)\r\n}\r\n}\r\n" +
                             "Object \"cut\" {\r\n\tmirror_axis 1\r\n\tvertex 4 {\r\n" + Square() +
                             "\t}\r\n\tface 5 {\r\n\t\t3 V(0 1 2)\r\n\t\t3 V(0 1 7)\r\n\t\t2 V(0 1)\r\n"
                             "\t\t5 V(0 1 2 3 0)\r\n\t\t4 V(0 1 2 3)\r\n";
    const int before = scene.modelIdCounter;
    EXPECT_EQ(Import(text), kMqoEndOfFile);
    ASSERT_EQ(scene.models.size(), 2u);
    EXPECT_EQ(scene.materials.size(), 1u);
    const CModel& cut = scene.models[1];
    EXPECT_EQ(cut.name, "cut");
    EXPECT_EQ(cut.vertices.size(), 4u) << "not mirrored: the object was never finished";
    EXPECT_EQ(cut.id, 0);
    EXPECT_EQ(scene.modelIdCounter, before + 1);
    EXPECT_TRUE(cut.tracks.empty());
    // Only its drawable faces are kept.
    ASSERT_EQ(cut.faces.size(), 2u);
    EXPECT_EQ(cut.faces[1].indices.size(), 4u);
    ExpectDrawable(scene);
    // Its faces are smoothed as a finished object's are: a corner record per corner, listing
    // the face itself among the faces around its vertex.
    for (const CFace& f : cut.faces) {
        ASSERT_EQ(f.corners.size(), f.indices.size());
        for (const CCorner& c : f.corners) {
            const auto around = cut.CornerFaces(c);
            EXPECT_TRUE(std::find(around.begin(), around.end(), static_cast<int>(&f - cut.faces.data())) != around.end());
        }
    }
}

TEST_F(MqoReader, EarlyEndsAndSyntaxErrors) {
    struct Case {
        const char* body;
        int code;
        size_t models, materials;
    };
    const Case cases[] = {
        {"Material 1 {\r\n\"a\"\r\n\"b\"", kMqoEndOfFile, 0, 2},
        {"Scene {\r\n\tdirlights 1 {\r\n\t}\r\n", kMqoEndOfFile, 0, 1},
        {"Object \"x\" {\r\n\tvertex 1 {\r\n", kMqoEndOfFile, 1, 1},
        {"Object \"x\" {\r\n\tBVertex 1 {\r\n", kMqoEndOfFile, 1, 1},
        {"Material 1\r\n", kMqoSyntaxError, 0, 1},
        {"Object \"x\"\r\n", kMqoSyntaxError, 0, 1},
        {"Object \"x\" {\r\n\tvertex 1 x\r\n}\r\n", kMqoSyntaxError, 1, 1},
        {"Object \"x\" {\r\n\tface 1\r\n}\r\n", kMqoSyntaxError, 1, 1},
        // Unknown lines and an object without faces are no errors.
        {"Object \"x\" {\r\n\tvertex {\r\n\t}\r\n\tface 0 {\r\n\t}\r\n}\r\nsomething else\r\n", kMqoOk, 0, 1},
    };
    for (const Case& c : cases) {
        CQuorvane fresh;
        int code = 0;
        ImportMQO(fresh, Write(std::string(kHeader) + c.body).string(), &code);
        EXPECT_EQ(code, c.code) << c.body;
        EXPECT_EQ(fresh.models.size(), c.models) << c.body;
        EXPECT_EQ(fresh.materials.size(), c.materials) << c.body;
        ExpectDrawable(fresh);
    }
}

TEST_F(MqoReader, AfterTheImport) {
    CountingDevice device;
    scene.device = &device;
    scene.models.emplace_back();
    scene.models.back().name = "Obj";
    const std::string text = std::string(kHeader) + "Material 2 {\r\n\"m\"\r\n\"M\"\r\n}\r\n" +
                             Object(Square(), "4 V(0 1 2 3)\r\n", "", "obj").substr(sizeof(kHeader) - 1) +
                             Object(Square(), "4 V(0 1 2 3)\r\n", "", "obj").substr(sizeof(kHeader) - 1);
    ASSERT_EQ(Import(text), kMqoOk);
    ASSERT_EQ(scene.models.size(), 3u);
    // Names are made unique without regard to case; the older model keeps its name.
    EXPECT_EQ(scene.models[0].name, "Obj");
    EXPECT_EQ(scene.models[1].name, "obj_3");
    EXPECT_EQ(scene.models[2].name, "obj_2");
    EXPECT_EQ(scene.materials[1].name, "M_2");
    // Every model's render geometry is rebuilt, the old one's too.
    EXPECT_EQ(device.built.size(), 3u);
    EXPECT_TRUE(scene.models[0].vertexBuffer);
}

// ---------------------------------------------------------------------------------------
// Plain vertex and face lines are read without splitting them into tokens first. Reading a
// file that way and through the tokens alone must give the same scene.

void ExpectSameScene(const CQuorvane& a, const CQuorvane& b, const std::string& what) {
    ASSERT_EQ(a.models.size(), b.models.size()) << what;
    ASSERT_EQ(a.materials.size(), b.materials.size()) << what;
    for (size_t i = 0; i < a.models.size(); ++i) {
        const CModel& x = a.models[i];
        const CModel& y = b.models[i];
        EXPECT_EQ(x.name, y.name) << what;
        EXPECT_EQ(x.pivot, y.pivot) << what;
        ASSERT_EQ(x.vertices.size(), y.vertices.size()) << what;
        for (size_t k = 0; k < x.vertices.size(); ++k) {
            // Compare bits, so that -0 and NaN count too.
            EXPECT_EQ(std::memcmp(&x.vertices[k], &y.vertices[k], sizeof(CVector)), 0) << what << " vertex " << k;
        }
        ASSERT_EQ(x.faces.size(), y.faces.size()) << what;
        for (size_t k = 0; k < x.faces.size(); ++k) {
            const CFace& f = x.faces[k];
            const CFace& g = y.faces[k];
            EXPECT_EQ(f.material, g.material) << what << " face " << k;
            EXPECT_EQ(std::vector<int>(f.indices.begin(), f.indices.end()), std::vector<int>(g.indices.begin(), g.indices.end()))
                << what << " face " << k;
            ASSERT_EQ(f.uvs.size(), g.uvs.size()) << what << " face " << k;
            if (!f.uvs.empty()) {
                EXPECT_EQ(std::memcmp(f.uvs.data(), g.uvs.data(), f.uvs.size() * sizeof(CUV)), 0) << what << " face " << k;
            }
        }
    }
}

// Imports the file once each way; returns both result codes.
std::pair<int, int> ImportBothWays(const fs::path& path, CQuorvane& quick, CQuorvane& tokens) {
    std::pair<int, int> codes{0, 0};
    ImportMQO(quick, path.string(), &codes.first);
    setenv("DARUDU_MQO_TOKENS_ONLY", "1", 1);
    ImportMQO(tokens, path.string(), &codes.second);
    unsetenv("DARUDU_MQO_TOKENS_ONLY");
    return codes;
}

TEST_F(MqoReader, QuickLinesReadAsTheTokensDo) {
    const char* faceLines[] = {
        "3 V(0 1 2)", "3 V( 0 1 2 )", "3 V (0 1 2)", "\t3  v(0 1 2) m(1) uv(0 0 1 0 1 1)",
        "4 V(0 1 2 3) M(0)UV(0 0 1 0 1 1 0 1)", "3 V(0 1 2)M(0)", "3 V(0 1 2) M(+1)", "3 V(0 1 2) M(-1)",
        "3 V(0,1,2)", "3 V(0 1 2) UV(0 0 1 0 1)", "3 V(0 1 2) UV(0 0 1 0 1 1 9)", "3 V(0 1 2) UV(-0 -.5 1e0 0 1 1)",
        "3 V(01 1 2)", "3 V(0 1 2) COL(1) M(1)", "3 V(0 1 2) M(1) X UV(0 0 1 0 1 1)", "3 V(0 1 2) \"q\" M(1)",
        "3 V(0 1 2\x81)", "3 V(0 1\x81 2)", "+3 V(0 1 2)", "3 V(0 1 2) M (1)", "3 V(0 1 2) M(1",
        "3 V(0 1 2) UV(0 0 1 0 1 1", "3 V(0 1 2) uv(0.5 0.25 1.000000000000001 0 1 1)",
        "5 V(0 1 2 3 0) UV(0 0 1 0 1 1 0 1 0 0)", "3 V(0 1 2) M(4294967296)", "3 V(0 1 1234567890)", "4 V(0 1 1234567890)",
        "3 V(0 1 2) UV(0 0 1 0 1 1) M(1)", "3 V(0 1 2) M(1) UV(0 0 1 0 1 1) UV(9 9 9 9 9 9)", "3 V(0 1 2)junk",
        "3 V(0 1 2) Mx(1)", "3 V(0 1 2) UVW(0 0 1 0 1 1)", "03 V(0 1 2)", "3 VV(0 1 2)", "3 V(0 1 2 3)",
        "2 V(0 1)", "3V(0 1 2)", "0000003V(0 1 2)", "00000003 V(0 1 2)", "3 V(0 1 00000002)", "66 V(0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 "
        "0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 0 1)",
    };
    const char* vertexLines[] = {
        "1 2 3", "1 2 3 4", "1 2", "-1 -.5 .25", "1e1 2 3", "+1 2 3", "1,2 3 4", "1 (2 3 4", "1 2 3)",
        "1\t2\t3", "0x1 2 3", "1 2 3abc", "1.0000000000000001 2 3", "- 1 2 3", "1 2 -", "1. .5 -0",
        "1 2\x81 3 4", "1 2 \"3\"", "1 2 3\"", "1234567890123456 1 2 3",
    };
    std::vector<std::string> files;
    for (const char* line : faceLines) files.push_back(Object(Square(), std::string(line) + "\r\n"));
    for (const char* line : vertexLines)
        files.push_back(Object(Square() + line + "\r\n9 9 9\r\n", "3 V(0 1 2)\r\n3 V(0 1 5)\r\n"));
    // A file without CR, and one whose last line has no line end.
    files.push_back(Object("0 0 0\n1 0 0\n0 1 0\n", "3 V(0 1 2) UV(0 0 1 0 1 1)\n"));
    files.push_back(std::string(kHeader) + "Object \"x\" {\r\nvertex 3 {\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n}\r\nface 1 {\r\n3 V(0 1 2)");
    for (size_t i = 0; i < files.size(); ++i) {
        CQuorvane quick, tokens;
        const auto codes = ImportBothWays(Write(files[i]), quick, tokens);
        EXPECT_EQ(codes.first, codes.second) << files[i];
        ExpectSameScene(quick, tokens, files[i]);
    }
}

TEST_F(MqoReader, QuickDecimalsEndWhereTheTokensEnd) {
    // The quick reader takes the digits after a point eight bytes at a time: every byte value
    // right after every count of decimals, so that the end of the run falls at each place in
    // the window and beyond it, is read as the token rules read it.
    std::string vertices;
    for (int decimals = 0; decimals <= 17; ++decimals)
        for (int byte = 0; byte < 256; ++byte) {
            if (byte == '\r' || byte == '\n') continue;
            std::string number = "-12.";
            for (int d = 0; d < decimals; ++d) number += static_cast<char>('0' + (d * 7 + byte) % 10);
            vertices += number + static_cast<char>(byte) + "5 1 " + number + static_cast<char>(byte) + "\r\n";
        }
    CQuorvane quick, tokens;
    const auto codes = ImportBothWays(Write(Object(vertices, "3 V(0 1 2)\r\n")), quick, tokens);
    ASSERT_EQ(codes.first, kMqoOk);
    EXPECT_EQ(codes.second, kMqoOk);
    ASSERT_EQ(quick.models.size(), 1u);
    EXPECT_GT(quick.models[0].vertices.size(), 18u * 200u);  // a quote or a NUL drops some lines
    ExpectSameScene(quick, tokens, "decimals followed by every byte");
}

TEST_F(MqoReader, QuickIntegersEndWhereTheTokensEnd) {
    // Integers are read up to seven digits at a time: every byte value right after every count
    // of digits, in a corner and in a material, read both ways. (A NUL or a quote there makes
    // the face chunk a syntax error, which would end the file: those two are left out.)
    std::string faces;
    for (int digits = 1; digits <= 10; ++digits)
        for (int byte = 0; byte < 256; ++byte) {
            if (byte == '\r' || byte == '\n' || byte == 0 || byte == '"') continue;
            const std::string number = std::string(static_cast<size_t>(digits - 1), '0') + std::to_string(byte % 3);
            const char after = static_cast<char>(byte);
            faces += "3 V(" + number + after + " 1 2) M(" + number + after + ")\r\n";
            faces += "3 V(0 1 2) M(" + number + after + ") UV(0 0 1 0 1 1)\r\n";
        }
    CQuorvane quick, tokens;
    const auto codes = ImportBothWays(Write(Object(Square(), faces)), quick, tokens);
    ASSERT_EQ(codes.first, kMqoOk);
    EXPECT_EQ(codes.second, kMqoOk);
    ASSERT_EQ(quick.models.size(), 1u);
    EXPECT_GT(quick.models[0].faces.size(), 10u * 200u);
    ExpectSameScene(quick, tokens, "integers followed by every byte");
}

// A quote ends a word as a blank does: `UV"..."` is the word UV followed by a string. The
// quick way once took such a word for junk after the face and kept the face, while the
// tokens saw a broken UV (or M) group and dropped it, so one file gave two scenes.
TEST_F(MqoReader, AQuoteEndsAWordOnBothWays) {
    struct Case {
        const char* line;
        size_t faces;  // what the token rules make of it
    };
    const Case cases[] = {
        {"3 V(0 1 2) UV\"x\" ( 0 0 1 0 1 1 )", 0},      // a UV group without its "(": dropped
        {"3 V(0 1 2) M\"x\" ( 1 )", 0},                 // the same for M
        {"3 V(0 1 2) M(1) UV\"0 0 1 0 1 1\"", 1},       // too few tokens for a UV group: ignored
        {"3 V(0 1 2)\"x\" M(1)", 1},                    // a string after the face: ignored
        {"3 V(0 1 2\"x\")", 0},                         // a string in place of ")": dropped
    };
    for (const Case& c : cases) {
        CQuorvane quick, tokens;
        const std::string file = Object(Square(), std::string(c.line) + "\r\n");
        const auto codes = ImportBothWays(Write(file), quick, tokens);
        EXPECT_EQ(codes.first, kMqoOk) << c.line;
        EXPECT_EQ(codes.second, kMqoOk) << c.line;
        ExpectSameScene(quick, tokens, c.line);
        // An object left without faces is not kept.
        ASSERT_EQ(quick.models.size(), c.faces ? 1u : 0u) << c.line;
        if (c.faces) EXPECT_EQ(quick.models[0].faces.size(), c.faces) << c.line;
    }
    // The vertex lines of the same kind: a quote right after the third number.
    CQuorvane quick, tokens;
    const auto codes = ImportBothWays(Write(Object("0 0 0\"a\"\r\n1 0 0\"\r\n0 1\"0\" 0\r\n", "3 V(0 1 2)\r\n")), quick, tokens);
    EXPECT_EQ(codes.first, codes.second);
    ExpectSameScene(quick, tokens, "vertex lines with quotes");
}

TEST(MqoSamplesBothWays, QuickLinesReadAsTheTokensDo) {
    const fs::path root = fs::path(DARUDU_SAMPLES_DIR) / "mqo";
    if (!fs::is_directory(root)) GTEST_SKIP() << "sample folder " << root << " is not here";
    const fs::path saved = fs::current_path();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".mqo") continue;
        CQuorvane quick, tokens;
        const auto codes = ImportBothWays(entry.path(), quick, tokens);
        EXPECT_EQ(codes.first, codes.second) << entry.path();
        ExpectSameScene(quick, tokens, entry.path().string());
    }
    fs::current_path(saved);
}

// ---------------------------------------------------------------------------------------
// Inputs that once broke the reader: each must import without a crash and leave only
// drawable faces.

TEST(MqoRegressions, ReplayEveryKeptInput) {
    const fs::path folder = fs::path(DARUDU_SOURCE_DIR) / "fuzz" / "regressions_mqo";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no folder " << folder;
    const fs::path saved = fs::current_path();
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        CQuorvane scene;
        CSilentHost host;
        scene.host = &host;
        int code = 0;
        ImportMQO(scene, entry.path().string(), &code);
        EXPECT_TRUE(code <= 0 && code >= kMqoCannotOpen) << entry.path();
        ExpectDrawable(scene);
        // Some of these once read differently on the quick way and the token way.
        CQuorvane quick, tokens;
        const auto codes = ImportBothWays(entry.path(), quick, tokens);
        EXPECT_EQ(codes.first, codes.second) << entry.path();
        ExpectSameScene(quick, tokens, entry.path().string());
        ++replayed;
    }
    fs::current_path(saved);
    RecordProperty("replayed", replayed);
}

}  // namespace
