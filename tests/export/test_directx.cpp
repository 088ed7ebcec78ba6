// The DirectX .x writer: whole files of small scenes against fixtures, the rules that matter
// one by one, names written as stand-ins, and every sample plus an animated figure read back by
// assimp where it is installed.
#include <gtest/gtest.h>

#include <cmath>

#include "export/Common.h"
#include "export/Writers.h"
#include "tests/export/ExportTestKit.h"

using namespace export_kit;

namespace {

std::string WriteX(CQuorvane& s, int keyType, int quality, int uv, int speed, float scale) {
    TempDir dir("x");
    const fs::path out = dir.path() / "out.x";
    EXPECT_TRUE(ExportX(s, out.string(), keyType, quality, uv, speed, scale)) << LastExportError();
    return WithoutCr(ReadFile(out));
}

// The text from the first line equal to `from` up to (not including) the next line equal to
// `to` after it.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t a = text.find(from);
    if (a == std::string::npos) return {};
    const size_t b = text.find(to, a + from.size());
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whole files

TEST(DirectXFiles, SmallScenesMatchTheirFixtures) {
    struct Case {
        const char* fixture;
        int keyType, quality, uv, speed;
        float scale;
        bool animations;
    } cases[] = {
        // Nested frames, pivot frames and keys; shared vertices with texture coordinates.
        {"lid_nested_uv_scale2.x", 0, 0, 1, 150, 2.0f, true},
        // Key kind "Nothing": frames side by side, no AnimationSet, no texture coordinates.
        {"lid_nothing.x", 2, 0, 0, 150, 1.0f, true},
        // One vertex per corner; a quad with two pairs gets two (0, 0) lines.
        {"lid_per_corner_speed10.x", 0, 1, 1, 10, 1.0f, true},
        // No animations at all: nested frames, nothing after them.
        {"lid_no_animations.x", 0, 0, 0, 150, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CQuorvane s;
        LidScene(s);
        if (!c.animations) {
            s.animationNames.clear();
            for (CModel& m : s.models) m.tracks.clear();
        }
        TempDir dir("x");
        const fs::path out = dir.path() / "out.x";
        ASSERT_TRUE(ExportX(s, out.string(), c.keyType, c.quality, c.uv, c.speed, c.scale)) << LastExportError();
        ExpectMatchesFixture(out, FixtureDir("x") / c.fixture);
    }
}

TEST(DirectXFiles, EveryLineEndsInCrLf) {
    CQuorvane s;
    LidScene(s);
    TempDir dir("x");
    const fs::path out = dir.path() / "out.x";
    ASSERT_TRUE(ExportX(s, out.string(), 0, 0, 1, 150, 1.0f));
    const std::string bytes = ReadFile(out);
    ASSERT_FALSE(bytes.empty());
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "at byte " << i;
}

// ---------------------------------------------------------------------------------------------
// Rules

TEST(DirectXRules, PivotKeysScaleAndNegatedZerosAsPrintfWritesThem) {
    CQuorvane s;
    LidScene(s);
    const std::string x = WriteX(s, 0, 0, 0, 150, 2.0f);
    // lid's pivot is (1, 0, 0); with the factor 2 its Pivot key is (2, 0, -0) and its Pivot2
    // key the opposite.
    EXPECT_NE(x.find("\t\t\t0; 3; 2.000000, 0.000000, -0.000000;;,\n\t\t}\n\t\t{ lidPivot }"), std::string::npos);
    EXPECT_NE(x.find("\t\t\t0; 3; -2.000000, -0.000000, 0.000000;;,\n\t\t}\n\t\t{ lidPivot2 }"), std::string::npos);
    EXPECT_NE(x.find("\t\t\t0; 3; 2.000000, 0.000000, -0.000000;;,\n\t\t}\n\t\t{ lidPivot3 }"), std::string::npos);
    EXPECT_EQ(x.find("basePivot"), std::string::npos) << "a model at pivot (0, 0, 0) has no pivot frames";
}

TEST(DirectXRules, KeyTimesAreFrameTimesSpeedAndOnlyKeysAreWritten) {
    CQuorvane s;
    LidScene(s);
    const std::string x = WriteX(s, 0, 0, 0, 150, 1.0f);
    const std::string lid = Between(x, "\t\tAnimationKey {\n\t\t\t2;\n\t\t\t3;\n", "\t\t}\n");
    EXPECT_NE(lid.find("\t\t\t0; 3; "), std::string::npos);
    EXPECT_NE(lid.find("\t\t\t1500; 3; 0.000000, 1.000000, -0.500000;;,\n"), std::string::npos) << lid;
    EXPECT_NE(lid.find("\t\t\t4500; 3; 0.000000, 2.000000, 1.000000;;,\n"), std::string::npos) << lid;
}

// A scale key track whenever any frame is scaled: a model that starts at (1, 1, 1) and is scaled
// later, or stays scaled throughout, must play scaled.
TEST(DirectXRules, ScaleKeysWheneverAnyFrameIsScaled) {
    struct Case {
        const char* what;
        CVector first, later;
        bool written;
    } cases[] = {
        {"starts scaled, changes", {2, 2, 2}, {1, 1, 1}, true},
        {"starts at 1, changes", {1, 1, 1}, {3, 3, 3}, true},
        {"starts scaled, never changes", {2, 1, 1}, {2, 1, 1}, true},
        {"one component differs from 1", {1, 1, 0.5f}, {1, 1, 1}, true},
        {"never scaled", {1, 1, 1}, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane s;
        LidScene(s);
        Track& t = s.models[0].tracks[0];
        for (size_t j = 0; j < t.size(); ++j) t[j].scale = j == 0 ? c.first : c.later;
        const std::string x = WriteX(s, 0, 0, 0, 150, 1.0f);
        const std::string base = Between(x, "\n\tAnimation {\n\t\tAnimationKey {\n\t\t\t0;\n\t\t\t1;\n", "{ base }");
        ASSERT_FALSE(base.empty());
        EXPECT_EQ(base.find("\t\t\t1;\n\t\t\t1;\n") != std::string::npos, c.written) << base;
    }
}

TEST(DirectXRules, QuaternionsAreWXYAndMinusZOfTheFrameRotation) {
    struct Case {
        CVector degrees;
        const char* line;
    } cases[] = {
        {{0, 0, 0}, "1.000000, 0.000000, 0.000000, -0.000000"},
        {{90, 0, 0}, "0.707107, 0.707107, 0.000000, -0.000000"},
        {{0, 90, 0}, "0.707107, 0.000000, 0.707107, -0.000000"},
        {{0, 0, 90}, "0.707107, 0.000000, 0.000000, -0.707107"},
        // A half turn takes the branch of the largest diagonal element.
        // (w is the rounding left of sin(pi) in single precision, printed as a negative zero).
        {{180, 0, 0}, "-0.000000, 1.000000, 0.000000, -0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CQuorvane s;
        LidScene(s);
        s.models[0].tracks[0][0].rotation = c.degrees;
        const std::string x = WriteX(s, 0, 0, 0, 150, 1.0f);
        const std::string rot = Between(x, "\t\tAnimationKey {\n\t\t\t0;\n\t\t\t1;\n", "\t\t}\n");
        EXPECT_NE(rot.find(std::string("\t\t\t0; 4; ") + c.line + ";;,\n"), std::string::npos) << rot;
    }
}

TEST(DirectXRules, QuaternionOfAnyRotationTurnsPointsAsTheMatrixDoes) {
    // q turns v into q v q*; with row vectors the matrix's result must be the same point.
    for (const CVector d : {CVector(10, 20, 30), CVector(170, -80, 5), CVector(-179, 179, 90), CVector(0, 180, 180)}) {
        const Matrix4 m = RotationMatrix(d);
        const Quaternion q = QuaternionFromMatrix(m);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        const float v[3] = {0.3f, -0.5f, 0.8f};
        float byMatrix[3];
        TransformCoord(m, v[0], v[1], v[2], byMatrix);
        // q v q* for a unit quaternion: v + 2w (u x v) + 2 u x (u x v), u = (x, y, z).
        const float u[3] = {q.x, q.y, q.z};
        auto cross = [](const float a[3], const float b[3], float o[3]) {
            o[0] = a[1] * b[2] - a[2] * b[1];
            o[1] = a[2] * b[0] - a[0] * b[2];
            o[2] = a[0] * b[1] - a[1] * b[0];
        };
        float t[3], t2[3];
        cross(u, v, t);
        cross(u, t, t2);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i] + 2 * q.w * t[i] + 2 * t2[i], byMatrix[i], 1e-5f) << d.x << "," << d.y << "," << d.z;
    }
}

TEST(DirectXRules, TextureCoordinatesOnlyWhenAWrittenMaterialHasATexture) {
    CQuorvane s;
    LidScene(s);
    // base uses materials 1 (untextured) and 7 (missing): no coordinates even with useUV.
    const std::string x = WriteX(s, 0, 0, 1, 150, 1.0f);
    const std::string base = Between(x, "\t\tMesh Mesh_base {", "\t\tMesh Mesh_lid {");
    EXPECT_EQ(base.find("MeshTextureCoords"), std::string::npos);
    // The missing material is counted and indexed but has no block.
    EXPECT_NE(base.find("\t\t\tMeshMaterialList {\n\t\t\t\t2;\n\t\t\t\t2;\n\t\t\t\t0,\n\t\t\t\t1,\n"), std::string::npos) << base;
    size_t blocks = 0;
    for (size_t at = base.find("Material {"); at != std::string::npos; at = base.find("Material {", at + 1)) ++blocks;
    EXPECT_EQ(blocks, 1u);
    // lid's vertex 3 is used only by the quad's last corner, which has no pair: (0, 0).
    const std::string lid = Between(x, "\t\t\tMeshTextureCoords {", "\t\t\t}\n");
    EXPECT_EQ(lid, "\t\t\tMeshTextureCoords {\n\t\t\t\t4;\n\t\t\t\t0.000000;0.000000;,\n\t\t\t\t1.000000;1.000000;,\n"
                   "\t\t\t\t0.000000;1.000000;,\n\t\t\t\t0.000000;0.000000;,\n");
}

TEST(DirectXRules, NothingClosesEveryFrameAtOnceAndKeepsMeshesPivotRelative) {
    CQuorvane s;
    LidScene(s);
    const std::string x = WriteX(s, 2, 0, 0, 150, 1.0f);
    EXPECT_EQ(x.find("AnimationSet"), std::string::npos);
    EXPECT_EQ(x.find("Pivot"), std::string::npos);
    EXPECT_NE(x.find("\t\t}\n\t}\nFrame lid {\n"), std::string::npos) << "frames side by side";
    // lid's vertex (1, 0, 0) sits on its pivot.
    EXPECT_NE(x.find("\t\tMesh Mesh_lid {\n\t\t\t4;\n\t\t\t\t0.000000;0.000000;-0.000000;,\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Names the format cannot carry

// A name the format cannot hold is written as a stand-in, never into a broken file, and the
// one warning names it.
TEST(DirectXNames, NamesAReaderWouldSplitAreWrittenAsStandIns) {
    struct Case {
        const char* what;
        std::string model, animation, texture;
        std::string frame, set, file;  // as written; "" for as given
    } cases[] = {
        {"plain names", "lid", "Open", "tex\\wall.png", "", "", ""},
        {"double-byte name without a separator byte", "\x8A\x57", "Open", "a.png", "", "", ""},
        {"double quote in a model name", "li\"d", "Open", "a.png", "li_d", "", ""},
        {"blank in a model name", "my lid", "Open", "a.png", "my_lid", "", ""},
        {"CP932 character whose second byte is {", "\x9A\x7B", "Open", "a.png", "_", "", ""},
        {"a name starting a comment", "#lid", "Open", "a.png", "_lid", "", ""},
        {"a lead byte ending the name", "lid\x81", "Open", "a.png", "lid_", "", ""},
        {"a name starting a // comment", "//lid", "Open", "a.png", "_/lid", "", ""},
        {"semicolon in an animation name", "lid", "Op;en", "a.png", "", "Op_en", ""},
        {"double quote in a used texture", "lid", "Open", "wall\".png", "", "", "wall_.png"},
        {"blank in a texture is fine in a string", "lid", "Open", "my wall.png", "", "", ""},
    };
    const std::string assimp = FindTool("assimp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane s;
        LidScene(s);
        s.models[1].name = c.model;
        s.animationNames[0] = c.animation;
        s.materials[0].texture = c.texture;
        TempDir dir("x");
        const fs::path out = dir.path() / "out.x";
        SetExportWarning("");
        ASSERT_TRUE(ExportX(s, out.string(), 0, 0, 1, 150, 1.0f)) << LastExportError();
        const std::string text = ReadFile(out);
        const std::string frame = c.frame.empty() ? c.model : c.frame;
        const std::string set = c.set.empty() ? c.animation : c.set;
        const std::string file = c.file.empty() ? c.texture : c.file;
        EXPECT_NE(text.find("{ " + frame + " }"), std::string::npos) << frame;
        EXPECT_NE(text.find("AnimationSet " + set + " {"), std::string::npos) << set;
        EXPECT_NE(text.find("\"" + file + "\";"), std::string::npos) << file;
        const bool renamed = !c.frame.empty() || !c.set.empty() || !c.file.empty();
        EXPECT_EQ(LastExportWarning().empty(), !renamed) << LastExportWarning();
        if (renamed) EXPECT_NE(LastExportWarning().find("stand-in"), std::string::npos) << LastExportWarning();
        if (!assimp.empty()) {
            const AssimpReport info = ReadAssimp(assimp, out);
            EXPECT_TRUE(info.ok) << info.raw.substr(0, 1500);
        }
    }
}

TEST(DirectXNames, AnUnusedMaterialsTextureAndANothingExportsAnimationNamesDoNotMatter) {
    CQuorvane s;
    LidScene(s);
    s.materials.push_back(Material("spare", 2, 1, 1, 1, "bad\"name.png"));
    s.animationNames[0] = "not a frame name";
    TempDir dir("x");
    SetExportWarning("");
    EXPECT_TRUE(ExportX(s, (dir.path() / "a.x").string(), 2, 0, 1, 150, 1.0f)) << LastExportError();
    EXPECT_EQ(LastExportWarning(), "") << "without animation sets their names are not written";
    EXPECT_TRUE(ExportX(s, (dir.path() / "b.x").string(), 0, 0, 1, 150, 1.0f));
    EXPECT_NE(LastExportWarning().find("not_a_frame_name"), std::string::npos) << LastExportWarning();
}

TEST(DirectXFiles, AFolderThatDoesNotExistFails) {
    CQuorvane s;
    LidScene(s);
    TempDir dir("x");
    EXPECT_FALSE(ExportX(s, (dir.path() / "no" / "out.x").string(), 0, 0, 0, 150, 1.0f));
    EXPECT_NE(LastExportError().find("out.x"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Read back by assimp

namespace {

// The node tree a reader builds from the nested frames: per model its frame (inside Pivot,
// with Pivot2 and Pivot3 below it, when it has a pivot), children inside the parent's Pivot2.
std::vector<std::pair<int, std::string>> ExpectedXTree(const CQuorvane& s, int& topLevel) {
    std::vector<std::pair<int, std::string>> tree;
    int depth = 0;
    topLevel = 0;
    for (const TraversalEntry& e : s.traversalList) {
        if (!s.IsValidModel(e.model)) continue;
        const CModel& m = s.models[e.model];
        const bool pivot = m.pivot.x != 0 || m.pivot.y != 0 || m.pivot.z != 0;
        if (e.op == kOpEnter) {
            if (depth == 0) ++topLevel;
            if (pivot) {
                const std::string name = XNameStandIn(m.name);
                tree.emplace_back(depth, name + "Pivot");
                tree.emplace_back(depth + 1, name);
                tree.emplace_back(depth + 2, name + "Pivot2");
                tree.emplace_back(depth + 3, name + "Pivot3");
                depth += 3;
            } else {
                tree.emplace_back(depth, XNameStandIn(m.name));
                depth += 1;
            }
        } else if (e.op == kOpLeave) {
            depth -= pivot ? 3 : 1;
        }
    }
    return tree;
}

void ExpectAssimpReads(const std::string& assimp, CQuorvane& s, const fs::path& file, size_t animations) {
    const AssimpReport info = ReadAssimp(assimp, file);
    ASSERT_TRUE(info.ok) << info.raw.substr(info.raw.size() > 2000 ? info.raw.size() - 2000 : 0);
    const MeshCounts counts = CountMeshes(s);
    EXPECT_EQ(info.triangleMeshes, counts.meshes);
    EXPECT_EQ(info.faces, counts.triangles);
    EXPECT_EQ(info.animations, static_cast<long long>(animations));
    int topLevel = 0;
    auto expected = ExpectedXTree(s, topLevel);
    // Several top-level frames hang below a root the reader makes up.
    auto actual = info.tree;
    if (topLevel > 1) {
        ASSERT_FALSE(actual.empty());
        actual.erase(actual.begin());
        for (auto& [depth, name] : actual) --depth;
    }
    EXPECT_EQ(actual, expected);
}

}  // namespace

TEST(DirectXAssimp, TheAnimatedFigureIsReadWithItsHierarchyMeshesAndAnimations) {
    const std::string assimp = FindTool("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    CQuorvane s;
    Figure(s);
    TempDir dir("x");
    for (const int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        const fs::path out = dir.path() / ("figure" + std::to_string(quality) + ".x");
        ASSERT_TRUE(ExportX(s, out.string(), 0, quality, 1, 150, 1.0f)) << LastExportError();
        ExpectAssimpReads(assimp, s, out, 2);
        const AssimpReport info = ReadAssimp(assimp, out);
        EXPECT_NE(info.raw.find("'skin.png'"), std::string::npos) << "the texture is referenced";
        EXPECT_NE(info.raw.find("'walk'"), std::string::npos);
        EXPECT_NE(info.raw.find("'wave'"), std::string::npos);
    }
}

TEST(DirectXAssimp, EverySampleIsReadWithItsNodesMeshesAndTriangles) {
    const std::string assimp = FindTool("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    const auto files = SampleFiles();
    if (files.empty()) GTEST_SKIP() << "no sample models at " << SamplesRoot();
    TempDir dir("x-samples");
    const ExportOptions o = DefaultExportOptions(5);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        CQuorvane s;
        LoadSample(s, file);
        const fs::path out = dir.path() / (file.stem().string() + ".x");
        const bool written = ExportX(s, out.string(), o.keyType, o.textureQuality, o.useUV, o.speed, o.scaleFactor);
        // A name the format cannot carry is written as its stand-in, never into a broken file.
        ASSERT_TRUE(written) << LastExportError();
        // A scene without models has no frame for a reader to build a scene from.
        if (s.models.empty()) continue;
        ExpectAssimpReads(assimp, s, out, s.animationNames.size());
    }
}
