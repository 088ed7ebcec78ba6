// The Flash ActionScript writer: whole classes of a small scene against fixtures for both
// builds, world matrices against the viewport's pose walk, the texture lines of each build,
// names escaped inside string literals, class names the compiler would refuse and texture
// symbols written as stand-ins.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <sstream>

#include "export/Common.h"
#include "export/Dispatch.h"
#include "export/Writers.h"
#include "tests/export/EngineTestKit.h"

using namespace export_kit;
using engine_test::Lines;

namespace {

// Only the width and height of the decoded image are set; the tests call image.reset() on the
// first material to get the untextured output, which writes init(null) in place of a texture.
void GiveImage(CMaterial& m, int width, int height) {
    m.image = std::make_shared<DibStream>();
    m.image->width = width;
    m.image->height = height;
}

// "base" (a quad without texture coordinates and a two-corner face left out) carrying "lid"
// (a triangle with its pairs, turning about (1, 0, 0), with a vertex on its pivot). The first
// material's texture wood.bmp is decoded at 256 x 128. Animation "open" of two frames (lid
// turned and moved at 1) and "shut" of one.
void FlashLidScene(CQuorvane& s) {
    // The texture path carries a folder ("tex\\wood.bmp"), while the embedded source the rules
    // test expects is the bare "wood.bmp", so stripping the folder is part of what the fixtures
    // check.
    s.materials = {Material("wood", 0, 1, 1, 1, "tex\\wood.bmp"), Material("plain", 1, 0.5f, 0.5f, 0.5f)};
    GiveImage(s.materials[0], 256, 128);
    s.models.clear();
    // Material 1 for both faces; the quad gets an empty UV list and the two-corner face {0, 1} is
    // the one the writer is expected to leave out.
    s.models.push_back(Model("base", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, {{{0, 1, 2, 3}, 1, {}}, {{0, 1}, 1, {}}}));
    // The triangle uses material 0 with UV pairs, pivots at (1, 0, 0), which is also vertex 0, and
    // the trailing 0 is the parent index that hangs "lid" under "base".
    s.models.push_back(Model("lid", {{1, 0, 0}, {2, 1, 0}, {1, 1, 3}},
                             {{{0, 1, 2}, 0, {{0.0f, 0.0f}, {1.0f, 0.5f}, {0.25f, 1.0f}}}}, {1, 0, 0}, 0));
    // Parent names are refreshed only after both models, and so both indices, are in place.
    s.RefreshParentNames();
    s.animationNames = {"open", "shut"};
    s.animationCount = 2;
    // Every frame of every track is a key: "open" has frames 0 and 1, "shut" only frame 0.
    for (CModel& m : s.models) {
        m.tracks = {Track(2), Track(1)};
        for (Track& t : m.tracks)
            for (CAnimation& a : t) a.key = 1;
    }
    // Only the lid's frame 1 of "open" and the base's frame 0 of "shut" move off the reset pose.
    s.models[1].tracks[0][1].rotation = {0, 90, 30};
    s.models[1].tracks[0][1].position = {0, 1, 0};
    s.models[0].tracks[1][0].position = {1, 2, 3};
    // The traversal is built last, once the parent links and tracks are final.
    s.BuildTraversal();
}

// Reads the file before the TempDir goes out of scope and removes it, and drops the CRs so tests
// can look for "\n"-ended lines; the argument passed as 0 stays the same in every test.
std::string Write(CQuorvane& s, const std::string& name, int keyType, float scale, int target) {
    TempDir dir("as");
    const fs::path out = dir.path() / name;
    EXPECT_TRUE(ExportActionScript(s, out.string(), keyType, 0, scale, target)) << LastExportError();
    return WithoutCr(ReadFile(out));
}

// rfind(prefix, 0) == 0 is a starts-with test, so each line counts at most once.
size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whole files

TEST(ActionScriptFiles, SmallSceneMatchesItsFixtures) {
    // keyType, target and scale go straight into ExportActionScript; textured decides whether the
    // first material keeps its image.
    struct Case {
        const char* fixture;
        int keyType, target;
        float scale;
        bool textured;
    } cases[] = {
        {"Lid_rigid_cs4_scale2.as", 1, 0, 2.0f, true},
        {"Lid_static_flex.as", 2, 1, 1.0f, true},
        {"Lid_static_cs4_untextured.as", 2, 0, 1.0f, false},
    };
    // Each case builds a fresh scene, so one case's image reset cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CQuorvane s;
        FlashLidScene(s);
        if (!c.textured) s.materials[0].image.reset();
        TempDir dir("as");
        const fs::path out = dir.path() / "Lid.as";
        ASSERT_TRUE(ExportActionScript(s, out.string(), c.keyType, 0, c.scale, c.target)) << LastExportError();
        ExpectMatchesFixture(out, FixtureDir("actionscript") / c.fixture);
    }
}

TEST(ActionScriptFiles, SaveAsWritesTheSameFileForTypeThree) {
    CQuorvane s;
    FlashLidScene(s);
    TempDir dir("as");
    // The dispatcher's defaults for type 3 supply scaleFactor, which the direct call below reuses,
    // so only keyType and the target differ from the defaults.
    ExportOptions o = DefaultExportOptions(3);
    o.keyType = 1;
    o.flashTarget = 1.0f;
    ASSERT_EQ(CallExportWriter(s, 3, (dir.path() / "Lid.as").string(), o), ExportStatus::kWritten) << LastExportError();
    // Write exports into its own TempDir, so the two files never share a folder; equal text means
    // the Save As path adds nothing to the direct call.
    EXPECT_EQ(WithoutCr(ReadFile(dir.path() / "Lid.as")), Write(s, "Lid.as", 1, o.scaleFactor, 1));
}

// ---------------------------------------------------------------------------------------------
// Rules

TEST(ActionScriptRules, TextureLinesOfEachBuild) {
    // Present strings must match a whole line exactly, tabs included; absent strings must not
    // appear anywhere in the text.
    struct Case {
        int target;
        bool image;
        std::vector<std::string> present, absent;
    } cases[] = {
        {0, true, {"\t\t\tinit(new woodTex(256,128));"}, {"[Embed", "TextureImg"}},
        {1, true,
         {"\t\t[Embed(source=\"wood.bmp\")]", "\t\tprivate static var TextureImg:Class;",
          "\t\t\tvar texture:Bitmap = Bitmap(new TextureImg());", "\t\t\tinit(texture.bitmapData);"},
         {"woodTex"}},
        {0, false, {"\t\t\tinit(null);"}, {"[Embed", "woodTex"}},
        {1, false, {"\t\t\tinit(null);"}, {"[Embed", "TextureImg"}},
        // Neither build: no init line at all.
        {2, true, {"\t\t\t//初期化"}, {"init(", "[Embed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << c.target << " image " << c.image);
        CQuorvane s;
        FlashLidScene(s);
        if (!c.image) s.materials[0].image.reset();
        // keyType 2 and scale 1 throughout, so only the target and the image vary between cases.
        const std::string text = Write(s, "Lid.as", 2, 1.0f, c.target);
        const std::vector<std::string> lines = Lines(text);
        for (const std::string& p : c.present) EXPECT_NE(std::find(lines.begin(), lines.end(), p), lines.end()) << p;
        for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
    }
}

TEST(ActionScriptRules, OneMatrixPerModelPerFrameOfEveryAnimation) {
    CQuorvane s;
    Figure(s);  // three models; animations of 31 and 21 frames
    const std::vector<std::string> lines = Lines(Write(s, "Figure.as", 1, 1.0f, 0));
    // substr(3, ...) skips the three leading tabs and stops at '(', so the list keeps only the
    // call names in file order.
    std::vector<std::string> calls;
    for (const std::string& l : lines)
        if (l.rfind("\t\t\taddMatrix", 0) == 0) calls.push_back(l.substr(3, l.find('(') - 3));
    // The order expected: per animation one addMatrix3, then per model one addMatrix2 and one
    // addMatrix per frame; for 31 and 21 frames that is 1 + 3 × 32 = 97 plus 1 + 3 × 22 = 67, 164
    // calls.
    std::vector<std::string> expected;
    for (const int frames : {31, 21}) {
        expected.push_back("addMatrix3");
        for (int m = 0; m < 3; ++m) {
            expected.push_back("addMatrix2");
            expected.insert(expected.end(), static_cast<size_t>(frames), "addMatrix");
        }
    }
    EXPECT_EQ(calls, expected);
    // One addVertex2 and one addUV2 per model, three in all; the per-corner calls come to 3 × 6 ×
    // 6 = 108 each.
    EXPECT_EQ(Count(lines, "\t\t\taddVertex2();"), 3u);
    EXPECT_EQ(Count(lines, "\t\t\taddUV2();"), 3u);
    EXPECT_EQ(Count(lines, "\t\t\taddVertex("), 3u * 6 * 6);
    EXPECT_EQ(Count(lines, "\t\t\taddUV("), 3u * 6 * 6);
}

TEST(ActionScriptRules, MatricesPutEveryCornerWhereTheViewportDrawsItTurnedOver) {
    // The engine's space is ours with Y and Z negated; the written corner times its model's
    // matrix must land on the viewport's world position, scaled and turned over likewise.
    CQuorvane s;
    Figure(s);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const std::vector<std::string> lines = Lines(Write(s, "Figure.as", 1, scale, 0));
        // Only addMatrix lines are parsed, in file order, so their index matches the animation,
        // model, frame walk below.
        std::vector<std::array<double, 16>> matrices;
        for (const std::string& l : lines)
            if (l.rfind("\t\t\taddMatrix(", 0) == 0) {
                std::array<double, 16> m{};
                std::stringstream ss(l.substr(l.find('(') + 1));
                // Sixteen numbers, each followed by one separator character that ignore(1) skips.
                for (double& v : m) {
                    ss >> v;
                    ss.ignore(1);
                }
                matrices.push_back(m);
            }
        // at advances once per frame across animations, then models, then frames, the same order
        // the writer's calls are checked in above.
        size_t at = 0;
        for (size_t a = 0; a < s.animationNames.size(); ++a)
            for (size_t mi = 0; mi < s.models.size(); ++mi) {
                const CModel& m = s.models[mi];
                for (size_t f = 0; f < m.tracks[a].size(); ++f, ++at) {
                    ASSERT_LT(at, matrices.size());
                    std::vector<Matrix4> world;
                    std::vector<char> visited;
                    // Fills world with one matrix per model index for animation a at frame f.
                    WorldMatrices(s, static_cast<int>(a), static_cast<int>(f), world, visited);
                    const CVector& v = m.vertices[6];
                    float drawn[3];
                    TransformCoord(world[mi], v.x, v.y, v.z, drawn);
                    // The written corner: relative to the model's pivot, scaled, with Y and Z
                    // negated, and w = 1 to pick up the matrix's translation row.
                    const double rel[4] = {(v.x - m.pivot.x) * scale, -(v.y - m.pivot.y) * scale, -(v.z - m.pivot.z) * scale, 1};
                    // E.g. a viewport position (1, 2, 3) at scale 2 must come out as (2, -4, -6).
                    const double want[3] = {drawn[0] * scale, -drawn[1] * scale, -drawn[2] * scale};
                    for (int c = 0; c < 3; ++c) {
                        double got = 0;
                        // Row vector times a row-major matrix: column c of the result sums rel[r]
                        // × m[r*4 + c].
                        for (int r = 0; r < 4; ++r) got += rel[r] * matrices[at][r * 4 + c];
                        // The tolerance grows with the scale, since every coordinate is multiplied
                        // by it.
                        EXPECT_NEAR(got, want[c], 2e-4 * scale) << m.name << " anim " << a << " frame " << f << " axis " << c;
                    }
                }
            }
        // Every parsed matrix must have been used, so no extra addMatrix lines are allowed.
        EXPECT_EQ(at, matrices.size());
    }
}

// ---------------------------------------------------------------------------------------------
// Names

TEST(ActionScriptNames, TheEmbeddedTextureNameStaysInsideItsLiteral) {
    struct Case {
        const char* texture;
        const char* written;
    } cases[] = {
        {"maps\\wood.bmp", "wood.bmp"},
        {"w\"); trace(\"x.bmp", "w\\\"); trace(\\\"x.bmp"},
        {"a\tb\nc.bmp", "a\\tb\\nc.bmp"},
        // A double-byte name (ソ子, the first ending in 0x5C) as \u escapes of its characters,
        // so no raw byte sits next to an escape.
        {"\x83\x5C\x8E\x71.bmp", "\\u30BD\\u5B50.bmp"},
        {"\x95\x5C\"x.bmp", "\\u8868\\\"x.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        CQuorvane s;
        FlashLidScene(s);
        s.materials[0].texture = c.texture;
        // Target 1 is the build that writes the Embed line, so the texture name shows up as a
        // literal.
        const std::string text = Write(s, "Lid.as", 2, 1.0f, 1);
        // The match runs through the closing quote, bracket and newline, so a name that broke out
        // of its literal would not match.
        EXPECT_NE(text.find(std::string("\t\t[Embed(source=\"") + c.written + "\")]\n"), std::string::npos);
    }
}

TEST(ActionScriptNames, ClassNamesTheCompilerWouldRefuseAreRefusedBeforeAnyFile) {
    struct Case {
        const char* file;
        int keyType, target;
        const char* texture;
        const char* why;
    } cases[] = {
        {"my lid.as", 2, 0, "wood.bmp", "my lid"},
        {"1lid.as", 2, 0, "wood.bmp", "1lid"},
        {"class.as", 2, 0, "wood.bmp", "class"},
        {"function.as", 1, 1, "wood.bmp", "function"},
        {"\x8E\x71.as", 2, 0, "wood.bmp", "file title"},
        {"Model3D.as", 2, 0, "wood.bmp", "engine class"},
        {"RigidBody3D.as", 1, 0, "wood.bmp", "engine class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CQuorvane s;
        FlashLidScene(s);
        s.materials[0].texture = c.texture;
        TempDir dir("as");
        // Each case must fail before writing: the folder stays empty and the error names the
        // reason.
        EXPECT_FALSE(ExportActionScript(s, (dir.path() / c.file).string(), c.keyType, 0, 1.0f, c.target));
        EXPECT_TRUE(fs::is_empty(dir.path()));
        EXPECT_NE(LastExportError().find(c.why), std::string::npos) << LastExportError();
    }
    // The CS4 build names the texture's library symbol after the file: a file title that makes
    // no class name gets a stand-in and one warning; a Unicode one is a class name as it is.
    struct Symbol {
        const char* texture;
        const char* symbol;
        bool warned;
    } symbols[] = {
        {"wood-1.bmp", "wood_1Tex", true},
        {"tex\\3d.png", "_3dTex", true},
        {"\x96\xD8\x96\xDA.bmp", "\u6728\u76EETex", false},  // 木目.bmp
    };
    for (const Symbol& c : symbols) {
        SCOPED_TRACE(c.texture);
        CQuorvane s;
        FlashLidScene(s);
        s.materials[0].texture = c.texture;
        TempDir dir("as");
        // Clearing the warning first means what is read below comes from this export alone.
        SetExportWarning("");
        const fs::path out = dir.path() / "Lid.as";
        // keyType 2 with target 0, the build that names the texture symbol after the file.
        ASSERT_TRUE(ExportActionScript(s, out.string(), 2, 0, 1.0f, 0)) << LastExportError();
        // The symbol is checked where the class is built, as init(new <symbol>(...)).
        EXPECT_NE(ReadFile(out).find(std::string("init(new ") + c.symbol + "("), std::string::npos);
        EXPECT_EQ(LastExportWarning().empty(), !c.warned) << LastExportWarning();
    }
    // What is refused as a class name is fine where it is not one.
    CQuorvane s;
    FlashLidScene(s);
    s.materials[0].texture = "wood-1.bmp";
    TempDir dir("as");
    // With target 1 no library symbol is named, and "Model3D" as the file is accepted there as
    // well.
    EXPECT_TRUE(ExportActionScript(s, (dir.path() / "Model3D.as").string(), 1, 0, 1.0f, 1)) << LastExportError();
    EXPECT_TRUE(ExportActionScript(s, (dir.path() / "Lid.as").string(), 1, 0, 1.0f, 1)) << LastExportError();
    s.materials[0].image.reset();
    // Without an image the target 0 build writes init(null), so the title that needs changing into
    // a symbol name no longer matters.
    EXPECT_TRUE(ExportActionScript(s, (dir.path() / "Lid.as").string(), 1, 0, 1.0f, 0)) << "no image, no symbol";
}

TEST(ActionScriptFailures, AFileThatCannotBeCreatedFails) {
    CQuorvane s;
    FlashLidScene(s);
    TempDir dir("as");
    // The "missing" folder is never created, so opening the file fails and the export must report
    // false.
    EXPECT_FALSE(ExportActionScript(s, (dir.path() / "missing" / "Lid.as").string(), 1, 0, 1.0f, 0));
}
